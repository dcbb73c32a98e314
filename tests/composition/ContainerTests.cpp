/*
 * Exercises the container's lookup, scope and lifetime rules with small classes whose constructors
 * and destructors log to the shared g_events list. Each test registers some of them in a root
 * container or a child scope, looks them up, and compares the logged order or the object addresses
 * with what the rules demand. Because the log is global, the fixture empties it before each test,
 * and tests clear it again midway when only later events matter. The remaining classes provoke the
 * special cases: extra lookup data, an injected scope, a failing constructor and a dependency
 * cycle.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "composition/Container.h"
#include "util/Errors.h"

namespace composition {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

/// What the test objects did, in order.
std::vector<std::string> g_events;

struct Clock {
    Clock() { g_events.push_back("Clock built"); }
    ~Clock() { g_events.push_back("Clock destroyed"); }
    int ticks = 0;
};

// Abstract, so the container can serve it only through a registration. Its virtual functions also
// let the tests use dynamic_cast and typeid to reach the class behind it.
struct IGreeter {
    virtual ~IGreeter() = default;
    virtual std::string Greet() const = 0;
};

// Borrows its Clock by reference and doesn't own it, so whichever scope holds the Clock must
// outlive the greeter.
struct Greeter : IGreeter {
    using ConstructorArguments = Arguments<Clock>;
    explicit Greeter(Clock& clock) : clock(clock) { g_events.push_back("Greeter built"); }
    ~Greeter() override { g_events.push_back("Greeter destroyed"); }
    std::string Greet() const override { return "hello " + std::to_string(clock.ticks); }
    Clock& clock;
    bool prepared = false;
};

/// A singleton the greeter's action looks up.
struct Journal {
    Journal() { g_events.push_back("Journal built"); }
    ~Journal() { g_events.push_back("Journal destroyed"); }
};

/// A plain class nobody registers; built fresh at each lookup, with the lookup's extra data.
struct Runner {
    using ConstructorArguments = Arguments<Clock, ExtraDataArgument>;
    Runner(Clock& clock, const IExtraData* data)
        : clock(clock), id(data ? dynamic_cast<const IdExtraData&>(*data).Id : "<none>") {}
    Clock& clock;
    std::string id;
};

/// Gets the scope that builds it.
struct Locator {
    using ConstructorArguments = Arguments<Container>;
    explicit Locator(Container& scope) : scope(scope) {}
    Container& scope;
};

// Throws on its first construction only. The counter goes up before the throw, so a failed attempt
// counts too, and being static it isn't reset by the fixture.
struct Failing {
    Failing() {
        ++attempts;
        if (attempts == 1) throw std::runtime_error("not yet");
    }
    static inline int attempts = 0;
};

// Declared ahead because each class of the ring A, B, C, A names the next one before it is
// defined.
struct CycleB;
struct CycleA {
    using ConstructorArguments = Arguments<CycleB>;
    explicit CycleA(CycleB&) {}
};
struct CycleC;
struct CycleB {
    using ConstructorArguments = Arguments<CycleC>;
    explicit CycleB(CycleC&) {}
};
struct CycleC {
    using ConstructorArguments = Arguments<CycleA>;
    explicit CycleC(CycleA&) {}
};

class ContainerTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for every test, so events left by an earlier test's
    // teardown are dropped here.
    ContainerTest() { g_events.clear(); }
};

TEST_F(ContainerTest, ASingletonIsBuiltOnceAtItsFirstLookupWithItsArgumentsAndItsAction) {
    Container root;
    int actions = 0;
    root.Configure([&](RegistrationBlock& block) {
        block.ExportSingleton<Clock>().ExportSingleton<Journal>();
        block.ExportSingleton<Greeter, IGreeter>([&](Greeter& greeter) {
            ++actions;
            // A lookup from inside a running lookup: the Greeter is already constructed but not
            // yet handed out, which is why the Journal appears between "Greeter built" and
            // "Greeter prepared".
            root.Locate<Journal>();
            greeter.prepared = true;
            g_events.push_back("Greeter prepared");
        });
    });
    EXPECT_TRUE(g_events.empty()) << "nothing is built before its first lookup";

    IGreeter& greeter = root.Locate<IGreeter>();
    EXPECT_THAT(g_events, ElementsAre("Clock built", "Greeter built", "Journal built", "Greeter prepared"));
    EXPECT_TRUE(dynamic_cast<Greeter&>(greeter).prepared);
    // Set after the greeter was built; "hello 7" below shows that it holds this same Clock and not
    // another one.
    root.Locate<Clock>().ticks = 7;
    EXPECT_EQ(&root.Locate<IGreeter>(), &greeter);
    EXPECT_EQ(greeter.Greet(), "hello 7");
    EXPECT_EQ(actions, 1);

    // Disposed explicitly so the destruction order can be checked while the test is still running.
    root.Dispose();
    EXPECT_THAT(g_events, ElementsAre("Clock built", "Greeter built", "Journal built", "Greeter prepared",
                                      "Journal destroyed", "Greeter destroyed", "Clock destroyed"))
        << "destroyed newest first, what the action built before the singleton";
}

TEST_F(ContainerTest, InstancesAreReturnedAsGivenAndOnlyTakenOnesAreDestroyed) {
    // Declared outside the block so that it outlives the container, and its own destruction is
    // logged only after the check.
    Clock kept;
    {
        Container root;
        root.Configure([&](RegistrationBlock& block) {
            block.ExportInstance<Clock>(kept);
            block.ExportInstance<IGreeter>(std::make_unique<Greeter>(kept));
        });
        EXPECT_EQ(&root.Locate<Clock>(), &kept);
        EXPECT_EQ(&dynamic_cast<Greeter&>(root.Locate<IGreeter>()).clock, &kept);
        // Drops the two "built" events, leaving only what the container's destructor causes.
        g_events.clear();
    }
    EXPECT_THAT(g_events, ElementsAre("Greeter destroyed"));
}

TEST_F(ContainerTest, ScopesFallBackToTheirParentWhichNeverSeesTheirExports) {
    Container root;
    // Greeter is registered before the Clock it needs; this works because arguments are resolved
    // at lookup, not at registration.
    root.Configure([](RegistrationBlock& block) { block.ExportSingleton<Greeter, IGreeter>().ExportSingleton<Clock>(); });
    auto scene = root.CreateChildScope("Game");
    EXPECT_EQ(scene->Name(), "Game");
    EXPECT_EQ(scene->Parent(), &root);
    Clock sceneClock;
    scene->Configure([&](RegistrationBlock& block) { block.ExportInstance<Clock>(sceneClock); });

    EXPECT_EQ(&scene->Locate<Clock>(), &sceneClock);
    EXPECT_NE(&root.Locate<Clock>(), &sceneClock);
    // A root singleton takes its arguments from the root, even when a scope asks first.
    EXPECT_EQ(&dynamic_cast<Greeter&>(scene->Locate<IGreeter>()).clock, &root.Locate<Clock>());
    EXPECT_TRUE(scene->IsRegistered<Clock>());
    EXPECT_TRUE(root.IsRegistered<Clock>());
    // Runner can still be located, as below; this reports registrations, not what could be built.
    EXPECT_FALSE(root.IsRegistered<Runner>());

    // The scope's own objects come from the scope; the locator scope is the one building.
    EXPECT_EQ(&scene->Locate<Runner>().clock, &sceneClock);
    EXPECT_EQ(&scene->Locate<Locator>().scope, scene.get());
}

TEST_F(ContainerTest, AnUnregisteredClassIsBuiltFreshWithTheLookupsExtraData) {
    Container root;
    root.Configure([](RegistrationBlock& block) { block.ExportSingleton<Clock>(); });
    const IdExtraData blue("Bot_blue");
    Runner& first = root.Locate<Runner>(&blue);
    Runner& second = root.Locate<Runner>();
    // Both references are used after the second lookup, so a fresh object must stay alive in the
    // container after it is handed out.
    EXPECT_NE(&first, &second);
    EXPECT_EQ(first.id, "Bot_blue");
    EXPECT_EQ(second.id, "<none>");
    EXPECT_EQ(&first.clock, &second.clock);
}

TEST_F(ContainerTest, DisposingDestroysChildScopesFirstAndRefusesLaterUse) {
    Container root;
    root.Configure([](RegistrationBlock& block) { block.ExportSingleton<Clock>(); });
    root.Locate<Clock>();
    auto scene = root.CreateChildScope("Lobby");
    scene->Configure([](RegistrationBlock& block) { block.ExportSingleton<Greeter, IGreeter>(); });
    scene->Locate<IGreeter>();
    g_events.clear();

    // The scene's greeter refers to the root's Clock, so the child scope has to be emptied before
    // the root's own objects go.
    root.Dispose();
    EXPECT_THAT(g_events, ElementsAre("Greeter destroyed", "Clock destroyed"));
    // The handle still points to a valid Container after the parent is disposed; only its use is
    // refused.
    EXPECT_TRUE(scene->IsDisposed());
    for (Container* disposed : {&root, scene.get()}) {
        EXPECT_THROW(disposed->Locate<Clock>(), util::ObjectDisposedException);
        EXPECT_THROW(disposed->Configure([](RegistrationBlock& block) { block.ExportSingleton<Clock>(); }),
                     util::ObjectDisposedException);
    }
    root.Dispose();  // again: nothing happens
}

TEST_F(ContainerTest, AClosedScopeRefusesUseButKeepsWhatItBuiltUntilDisposed) {
    Container root;
    root.Configure([](RegistrationBlock& block) { block.ExportSingleton<Clock>(); });
    auto scene = root.CreateChildScope("Game");
    auto nested = scene->CreateChildScope("Popup");
    scene->Configure([](RegistrationBlock& block) { block.ExportSingleton<Greeter, IGreeter>(); });
    auto& greeter = dynamic_cast<Greeter&>(scene->Locate<IGreeter>());
    // Neither nested nor scene registers a Clock, so this one is found two levels up, in the root.
    Runner& runner = nested->Locate<Runner>();
    g_events.clear();

    scene->Close();
    scene->Close();  // again: nothing happens
    EXPECT_TRUE(g_events.empty()) << "nothing is destroyed yet";
    EXPECT_EQ(greeter.Greet(), "hello 0");
    EXPECT_EQ(&runner.clock, &root.Locate<Clock>());
    // Only scene was closed; nested is refused as well because closing reaches the child scopes.
    for (Container* closed : {scene.get(), nested.get()}) {
        EXPECT_TRUE(closed->IsDisposed());
        EXPECT_THROW(closed->Locate<IGreeter>(), util::ObjectDisposedException) << closed->Name();
        // Runner needs no registration, so this shows that building fresh objects is refused too,
        // not just registered lookups.
        EXPECT_THROW(closed->Locate<Runner>(), util::ObjectDisposedException) << closed->Name();
        EXPECT_THROW(closed->Configure([](RegistrationBlock& block) { block.ExportSingleton<Journal>(); }),
                     util::ObjectDisposedException);
    }
    EXPECT_FALSE(root.IsDisposed()) << "the parent serves on";
    EXPECT_NO_THROW(root.Locate<Clock>());

    scene.reset();  // destroying a closed scope disposes it
    // The Clock is missing from the list because it belongs to the root, which is still open.
    EXPECT_THAT(g_events, ElementsAre("Greeter destroyed"));
}

TEST_F(ContainerTest, LookupsThatCannotBeServedNameTheirTypes) {
    Container root;
    try {
        root.Locate<CycleA>();
        FAIL() << "a cycle is refused";
    } catch (const ContainerException& error) {
        // The bracketed sets allow a lowercase namespace prefix before each name. The chain ends
        // with the type it began with, so the whole ring is readable from the message.
        EXPECT_THAT(error.what(), ::testing::ContainsRegex("^Construction cycle: [:a-z{}]*CycleA -> [:a-z{}]*CycleB -> "
                                                            "[:a-z{}]*CycleC -> [:a-z{}]*CycleA$"));
    }
    try {
        root.Locate<IGreeter>();
        FAIL() << "an interface nobody registered cannot be built";
    } catch (const ContainerException& error) {
        EXPECT_THAT(error.what(), HasSubstr("IGreeter cannot be built by the container: it is not registered"));
    }
    // A constructor's error reaches the caller and nothing is kept: the next lookup builds again.
    root.Configure([](RegistrationBlock& block) { block.ExportSingleton<Failing>(); });
    EXPECT_THROW(root.Locate<Failing>(), std::runtime_error);
    EXPECT_NO_THROW(root.Locate<Failing>());
    EXPECT_EQ(&root.Locate<Failing>(), &root.Locate<Failing>());
    // One failed and one successful construction; the two lookups in the line above found the kept
    // object and built nothing.
    EXPECT_EQ(Failing::attempts, 2);

    // So does an action's error: the object it was given is destroyed at once.
    int actions = 0;
    root.Configure([&](RegistrationBlock& block) {
        // The counter makes only the first run of the action fail, so the Clock is built,
        // destroyed, and built again by the next lookup.
        block.ExportSingleton<Clock>([&](Clock&) {
            if (++actions == 1) throw std::runtime_error("not ready");
        });
    });
    g_events.clear();
    EXPECT_THROW(root.Locate<Clock>(), std::runtime_error);
    EXPECT_THAT(g_events, ElementsAre("Clock built", "Clock destroyed"));
    EXPECT_EQ(&root.Locate<Clock>(), &root.Locate<Clock>());
    EXPECT_EQ(actions, 2);
}

TEST_F(ContainerTest, AnObjectKnownAtRunTimeIsExportedUnderItsMostDerivedClass) {
    Container root;
    Clock clock;
    Greeter greeter(clock);
    const IGreeter& asBase = greeter;
    // For a polymorphic object typeid yields the run-time class, here Greeter, although the
    // reference is to IGreeter. The dynamic_cast to void* gives the address of that complete
    // object, so key and pointer describe the same class even if a base were to sit at an offset.
    root.ExportInstance(TypeKey(typeid(asBase)), "Greeter", dynamic_cast<void*>(const_cast<IGreeter*>(&asBase)));
    EXPECT_EQ(&root.Locate<Greeter>(), &greeter);
    EXPECT_FALSE(root.IsRegistered<IGreeter>()) << "not under its bases";
}

}  // namespace
}  // namespace composition
