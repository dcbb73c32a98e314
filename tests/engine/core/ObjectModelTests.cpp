/*
 * Exercises a World without an engine: the tests build objects, components and transforms, and
 * call the world's steps themselves, so they can look at the state between two steps. The Recorder
 * component writes the steps it receives into one static log, which is compared as a whole to
 * check both order and absence. That log outlives a test, so the fixture empties it first.
 * Destruction has two stages that several tests rely on: Destroy marks, and ProcessDestroyed runs
 * the last steps and removes.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include <functional>

#include "EngineTestSupport.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/World.h"
#include "util/Errors.h"
#include "support/ConsoleCapture.h"

namespace engine::testing {
namespace {

using Log = std::vector<std::string>;

// Compares component by component with an absolute tolerance, because turned and scaled vectors
// carry float rounding errors.
bool Near(const Vector3& a, const Vector3& b) { return glm::all(glm::epsilonEqual(a, b, 1e-4f)); }

class ObjectModel : public ::testing::Test {
protected:
    ObjectModel() { Recorder::Log().clear(); }
    World world;
};

// Two empty types, one derived from the other, so that a search by base type can be told from an
// exact match.
class Base : public Component {};
class Derived : public Base {};

TEST_F(ObjectModel, ComponentsAreFoundByTypeIncludingDerivedTypesAndInChildren) {
    GameObject& root = world.CreateObject("root");
    GameObject& child = world.CreateObject("child", &root.GetTransform());
    GameObject& grandchild = world.CreateObject("grandchild", &child.GetTransform());
    Derived& onRoot = root.AddComponent<Derived>();
    Base& onGrandchild = grandchild.AddComponent<Base>();
    // This also makes the grandchild inactive in the hierarchy, although its own flag stays on.
    // The two searches below differ only because of that.
    child.SetActive(false);

    EXPECT_EQ(root.GetComponent<Base>(), &onRoot) << "a derived type matches a base request";
    EXPECT_EQ(root.GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(root.GetComponentsInChildren<Base>(), (std::vector<Base*>{&onRoot, &onGrandchild}));
    EXPECT_EQ(root.GetComponentsInChildren<Base>(false), std::vector<Base*>{&onRoot});
    EXPECT_EQ(world.FindObjectsOfType<Base>().size(), 2u) << "inactive objects included";
    EXPECT_EQ(grandchild.GetTransform().Path(), "root/child/grandchild");
    // A path given to Find starts below the transform and does not name it, while Path starts at
    // the root object.
    EXPECT_EQ(root.GetTransform().Find("child/grandchild"), &grandchild.GetTransform());
    EXPECT_EQ(root.GetTransform().Find("child/nobody"), nullptr);
}

TEST_F(ObjectModel, WorldPlacementFollowsTheParentsAndReparentingKeepsWhatIsAsked) {
    GameObject& parent = world.CreateObject("parent");
    parent.GetTransform().SetLocalPosition({10, 0, 0});
    parent.GetTransform().SetLocalRotation(EulerDegrees({0, 90, 0}));
    GameObject& child = world.CreateObject("child", &parent.GetTransform());
    child.GetTransform().SetLocalPosition({0, 0, 1});
    // Turned 90 degrees about y, the parent's forward (z) points along x.
    EXPECT_TRUE(Near(child.GetTransform().Position(), {11, 0, 0}));

    GameObject& other = world.CreateObject("other");
    other.GetTransform().SetLocalPosition({0, 5, 0});
    // To stay at (11, 0, 0) under a parent at (0, 5, 0), the child gets the local position (11,
    // -5, 0), which the next move then carries over.
    child.GetTransform().SetParent(&other.GetTransform(), true);
    EXPECT_TRUE(Near(child.GetTransform().Position(), {11, 0, 0})) << "world placement kept";
    EXPECT_TRUE(Near(child.GetTransform().Forward(), {1, 0, 0}));

    child.GetTransform().SetParent(&parent.GetTransform(), false);
    // The same local numbers now lie under the turned parent, so the child has moved in the world,
    // to (10, -5, -11).
    EXPECT_TRUE(Near(child.GetTransform().LocalPosition(), {11, -5, 0})) << "local placement kept";
    EXPECT_EQ(parent.GetTransform().ChildCount(), 1u);
    EXPECT_EQ(other.GetTransform().ChildCount(), 0u);

    child.GetTransform().SetParent(nullptr);
    // Without a parent the child becomes a root object, and it belongs to the active scene.
    EXPECT_EQ(child.GetScene(), &world.ActiveScene());
    child.GetTransform().SetPosition({0, 0, 0});
    child.GetTransform().LookAt({3, 0, -4});
    // The direction (3, 0, -4) has length 5, which gives (0.6, 0, -0.8) as the unit vector.
    EXPECT_TRUE(Near(child.GetTransform().Forward(), {0.6f, 0, -0.8f})) << "LookAt turns the forward axis to the target";
    // A transform above itself would close a loop, and a walk up the parents would never end.
    EXPECT_THROW(parent.GetTransform().SetParent(&parent.GetTransform()), util::InvalidOperationException);
}

TEST_F(ObjectModel, ReparentingThatKeepsTheWorldPlacementKeepsTheWorldScale) {
    struct Case {
        const char* name;
        Vector3 parentScale;
        Vector3 parentEuler;  ///< degrees
        Vector3 childScale;   ///< the child's own scale at the root
        Vector3 childEuler;
        Vector3 local;  ///< the child's local scale under the parent
    };
    // The local scale is the child's scale divided by the parent's scale along the child's own
    // axes. For the platform that is 1/4, 1/0.5 and 1/4. A child turned 90 degrees about y has its
    // x axis along the parent's z, so a parent scale of (4, 0.5, 2) gives 1/2, 1/0.5 and 1/4. A
    // mirrored axis keeps its sign: 1/-2 is -0.5.
    const Case cases[] = {
        {"squashed platform", {4, 0.5f, 4}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0.25f, 2, 0.25f}},
        {"scaled child", {2, 2, 2}, {0, 0, 0}, {3, 1, 0.5f}, {0, 0, 0}, {1.5f, 0.5f, 0.25f}},
        {"child turned on the parent", {4, 0.5f, 2}, {0, 0, 0}, {1, 1, 1}, {0, 90, 0}, {0.5f, 2, 0.25f}},
        {"turned parent", {4, 0.5f, 2}, {0, 90, 0}, {1, 1, 1}, {0, 0, 0}, {0.5f, 2, 0.25f}},
        {"mirrored parent", {-2, 1, 1}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {-0.5f, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& grandparent = world.CreateObject("grandparent");
        grandparent.GetTransform().SetLocalScale({0.5f, 0.5f, 0.5f});
        GameObject& parent = world.CreateObject("parent", &grandparent.GetTransform());
        parent.GetTransform().SetLocalPosition({3, 1, 0});
        parent.GetTransform().SetLocalRotation(EulerDegrees(c.parentEuler));
        // The grandparent halves and the parent doubles, so the world scale is the one in the
        // table. A result taken from the direct parent alone would be off by a factor of two.
        parent.GetTransform().SetLocalScale(c.parentScale * 2.0f);
        EXPECT_TRUE(Near(parent.GetTransform().LossyScale(), c.parentScale)) << "the product up the chain";
        GameObject& child = world.CreateObject("child");
        Transform& transform = child.GetTransform();
        // While the child is a root, its local and world placement are the same, so these values
        // are what the move has to preserve.
        transform.SetPosition({1, 2, 3});
        transform.SetRotation(EulerDegrees(c.childEuler));
        transform.SetLocalScale(c.childScale);

        transform.SetParent(&parent.GetTransform(), true);
        EXPECT_TRUE(Near(transform.LossyScale(), c.childScale)) << "not squashed by the parent";
        EXPECT_TRUE(Near(transform.LocalScale(), c.local));
        EXPECT_TRUE(Near(transform.Position(), {1, 2, 3}));
        // The difference is the child's x axis as it lies in the world, scale included. For the
        // child with scale (3, 1, 0.5) it is 3 long. This checks the direction too, which a
        // comparison of scales cannot see.
        EXPECT_TRUE(Near(transform.TransformPoint({1, 0, 0}) - transform.Position(),
                         EulerDegrees(c.childEuler) * Vector3(c.childScale.x, 0, 0)))
            << "its own axes keep their length in the world";

        transform.SetParent(nullptr, true);
        EXPECT_TRUE(Near(transform.LocalScale(), c.childScale)) << "back at the root as it was";
        transform.SetParent(&parent.GetTransform(), false);
        EXPECT_TRUE(Near(transform.LocalScale(), c.childScale)) << "keeping the local placement keeps the local scale";
        // Takes the parent and the child along, so the next case starts in an empty world.
        world.DestroyImmediate(grandparent);
    }
}

TEST_F(ObjectModel, LifeCycleStepsRunInOrderWithActivation) {
    GameObject& object = world.CreateObject("a");
    object.SetActive(false);
    Recorder& recorder = object.AddComponent<Recorder>();
    EXPECT_TRUE(Recorder::Log().empty()) << "no creation step on an inactive object";

    object.SetActive(true);
    EXPECT_EQ(Recorder::Log(), (Log{"a.Awake", "a.OnEnable"}));
    // Start is held back until the first step the component takes part in and comes right before
    // it, here the fixed step.
    world.RunFixedUpdate();
    world.RunUpdate();
    world.RunLateUpdate();
    EXPECT_EQ(Recorder::Log(), (Log{"a.Awake", "a.OnEnable", "a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));

    Recorder::Log().clear();
    recorder.SetEnabled(false);
    world.RunUpdate();
    recorder.SetEnabled(true);
    world.RunUpdate();
    object.SetActive(false);
    world.RunUpdate();
    // Three updates ran, but only the middle one found the component enabled on an active object.
    // Start does not come a second time.
    EXPECT_EQ(Recorder::Log(), (Log{"a.OnDisable", "a.OnEnable", "a.Update", "a.OnDisable"}));
}

TEST_F(ObjectModel, ADisabledComponentIsCreatedButStartsOnlyOnceEnabled) {
    GameObject& object = world.CreateObject("a");
    object.SetActive(false);
    Recorder& recorder = object.AddComponent<Recorder>();
    recorder.SetEnabled(false);
    // Awake depends on the object being active, while OnEnable and Start also wait for the
    // component's own flag.
    object.SetActive(true);
    world.RunUpdate();
    EXPECT_EQ(Recorder::Log(), Log{"a.Awake"});
    recorder.SetEnabled(true);
    world.RunUpdate();
    EXPECT_EQ(Recorder::Log(), (Log{"a.Awake", "a.OnEnable", "a.Start", "a.Update"}));
}

TEST_F(ObjectModel, DestructionHappensWhenProcessedWithTheStepsForTheWholeTree) {
    GameObject& parent = world.CreateObject("parent");
    GameObject& child = world.CreateObject("child", &parent.GetTransform());
    parent.AddComponent<Recorder>();
    child.AddComponent<Recorder>();
    world.RunUpdate();
    Recorder::Log().clear();

    world.Destroy(parent);
    world.Destroy(child);  // goes with its parent, once
    world.Destroy(parent);
    // The mark shows at once, long before the object is removed.
    EXPECT_TRUE(parent.IsDestroyed());
    world.RunUpdate();
    EXPECT_EQ(Recorder::Log(), (Log{"parent.Update", "child.Update"})) << "marked objects live to the end of the frame";
    Recorder::Log().clear();
    world.ProcessDestroyed();
    // The disable steps of the whole tree come before its first destroy step, and in both rounds
    // the parent precedes the child. A component can thus still reach the others of its tree while
    // it is being disabled.
    EXPECT_EQ(Recorder::Log(), (Log{"parent.OnDisable", "child.OnDisable", "parent.OnDestroy", "child.OnDestroy"}));
    EXPECT_EQ(world.ObjectCount(), 0u);
    // One more update after the removal would touch freed components if the world still listed
    // them.
    world.RunUpdate();
}

TEST_F(ObjectModel, EveryObjectMarkedInAFrameIsDestroyed) {
    GameObject& first = world.CreateObject("first");
    GameObject& second = world.CreateObject("second");
    GameObject& kept = world.CreateObject("kept");
    first.AddComponent<Recorder>();
    Recorder& secondRecorder = second.AddComponent<Recorder>();
    world.Destroy(first);
    // This component is marked on its own and then again through its object, so the two marks
    // overlap and must not lead to a double removal.
    world.Destroy(secondRecorder);
    world.Destroy(second);
    world.ProcessDestroyed();
    EXPECT_EQ(world.ObjectCount(), 1u);
    EXPECT_EQ(world.ActiveScene().RootObjects(), std::vector<GameObject*>{&kept});
}

TEST_F(ObjectModel, AFailingStepIsLoggedAndTheOthersGoOn) {
    struct Broken : Component {
        void Update() override { throw std::runtime_error("broken update"); }
    };
    testsupport::ConsoleCapture log;
    GameObject& object = world.CreateObject("a");
    // Added ahead of the Recorder, whose own update must still arrive after this one has thrown.
    object.AddComponent<Broken>();
    object.AddComponent<Recorder>();
    world.RunUpdate();
    const std::vector<std::string> logged = log.Of(LogType::Exception);
    EXPECT_EQ(Recorder::Log().back(), "a.Update");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("Update of a component on 'a': broken update"), std::string::npos) << logged[0];
}

TEST_F(ObjectModel, DestroyingAComponentLeavesItsObject) {
    GameObject& object = world.CreateObject("a");
    Recorder& recorder = object.AddComponent<Recorder>();
    object.AddComponent<Base>();
    world.Destroy(recorder);
    EXPECT_EQ(object.GetComponent<Recorder>(), nullptr) << "a marked component is no longer found";
    world.ProcessDestroyed();
    // No step ran between creation and destruction, so Start is missing, yet OnDisable and
    // OnDestroy still come.
    EXPECT_EQ(Recorder::Log(), (Log{"a.Awake", "a.OnEnable", "a.OnDisable", "a.OnDestroy"}));
    EXPECT_EQ(object.Components().size(), 1u);
}

TEST_F(ObjectModel, ComponentsAddedDuringAStepWaitForTheNextFrame) {
    struct Spawner : Component {
        void Update() override {
            // Without this guard each update would add a further Recorder.
            if (!spawned) {
                spawned = true;
                // The component is added while the world walks through its updates. Awake and
                // OnEnable run inside this call, but Start and Update wait for the next RunUpdate.
                // The argument is the name that the Recorder writes into the log.
                Owner().AddComponent<Recorder>("spawned");
            }
        }
        bool spawned = false;
    };
    GameObject& object = world.CreateObject("a");
    object.AddComponent<Spawner>();
    world.RunUpdate();
    EXPECT_EQ(Recorder::Log(), (Log{"spawned.Awake", "spawned.OnEnable"}));
    world.RunUpdate();
    EXPECT_EQ(Recorder::Log(), (Log{"spawned.Awake", "spawned.OnEnable", "spawned.Start", "spawned.Update"}));
}

TEST_F(ObjectModel, KeptObjectsSurviveUnloadingAndPauseReachesActiveComponents) {
    GameObject& kept = world.CreateObject("kept");
    GameObject& child = world.CreateObject("child", &kept.GetTransform());
    kept.AddComponent<Recorder>();
    world.CreateObject("dropped").AddComponent<Recorder>();
    world.DontDestroyOnLoad(child);  // keeps the whole tree, from its root
    // Removes the objects within the call; no ProcessDestroyed is needed before they are counted.
    world.UnloadScenes();
    EXPECT_EQ(world.ObjectCount(), 2u);
    EXPECT_EQ(kept.GetScene(), &world.PersistentScene());
    Recorder::Log().clear();
    world.SetApplicationPaused(true);
    world.SetApplicationPaused(false);
    EXPECT_EQ(Recorder::Log(), (Log{"kept.Pause", "kept.Resume"}));
}

TEST_F(ObjectModel, NothingMovesIntoOrOutOfATreeWhileItIsDestroyed) {
    // The move runs in a disable or a destruction step of the tree's root, before or after the
    // steps of its child.
    struct Mover : Component {
        std::function<void()> move;
        // Picks the one step that makes the move, so it is tried once in each destruction.
        bool inDisable = false;
        void OnDisable() override {
            if (inDisable) move();
        }
        void OnDestroy() override {
            if (!inDisable) move();
        }
    };
    struct Case {
        std::function<void(Transform& kept, Transform& doomed, Transform& child)> move;
        std::string error;
    };
    const Case cases[] = {
        {[](Transform& kept, Transform& doomed, Transform&) { kept.SetParent(&doomed); },
         "Cannot move 'Kept' under 'Doomed', which is being destroyed"},
        {[](Transform&, Transform&, Transform& child) { child.SetParent(nullptr); },
         "Cannot move 'Doomed/Child', which is being destroyed"},
        {[](Transform& kept, Transform&, Transform& child) { child.SetParent(&kept); },
         "Cannot move 'Doomed/Child', which is being destroyed"},
    };
    for (const bool inDisable : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error + (inDisable ? " (disable step)" : " (destruction step)"));
        GameObject& kept = world.CreateObject("Kept");
        // Puts the object into the persistent scene, so that unloading destroys only the other
        // tree.
        world.DontDestroyOnLoad(kept);
        GameObject& doomed = world.CreateObject("Doomed");
        GameObject& child = world.CreateObject("Child", &doomed.GetTransform());
        Mover& mover = doomed.AddComponent<Mover>();
        mover.inDisable = inDisable;
        // Starts empty for each case, so a move that is not refused fails the comparison below.
        std::string error;
        mover.move = [&] {
            // Catches the refusal inside the step, so that its text can be compared once unloading
            // has finished.
            try {
                c.move(kept.GetTransform(), doomed.GetTransform(), child.GetTransform());
            } catch (const util::InvalidOperationException& refused) {
                error = refused.what();
            }
        };
        world.UnloadScenes();
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(world.ObjectCount(), 1u) << "the whole tree went";
        // A refused move must leave no trace on either side: the surviving object is still a root,
        // has no child and is listed once in its scene.
        EXPECT_EQ(kept.GetTransform().Parent(), nullptr);
        EXPECT_EQ(kept.GetTransform().ChildCount(), 0u);
        EXPECT_EQ(world.PersistentScene().RootObjects(), std::vector<GameObject*>{&kept});
        // This object survives unloading, so it has to go by hand before the next case counts
        // objects.
        world.DestroyImmediate(kept);
    }
}

TEST_F(ObjectModel, AVeryDeepHierarchyIsPlacedWalkedAndDestroyedWithoutRunningOutOfStack) {
    // With one nested call for each level, a walk over this many levels would use up a usual
    // thread stack, so the walks tested here must not recurse.
    constexpr int depth = 100'000;
    GameObject& root = world.CreateObject("n");
    GameObject* leaf = &root;
    // Starts at 1 because the root is the first level. Each new object hangs under the one before
    // it.
    for (int i = 1; i < depth; ++i) leaf = &world.CreateObject("n", &leaf->GetTransform());
    leaf->AddComponent<Recorder>("leaf");
    root.GetTransform().SetLocalPosition({1, 0, 0});
    root.GetTransform().SetLocalRotation(EulerDegrees({0, 90, 0}));

    // The objects below the root have no placement of their own, so the leaf sits at the root's
    // position and shares its turn.
    EXPECT_TRUE(Near(leaf->GetTransform().Position(), {1, 0, 0}));
    EXPECT_TRUE(Near(leaf->GetTransform().Forward(), {1, 0, 0}));
    // One letter for each name and a slash between two names: 100,000 + 99,999 characters.
    EXPECT_EQ(leaf->GetTransform().Path().size(), 2u * depth - 1);
    EXPECT_EQ(world.FindObjectsOfType<Recorder>().size(), 1u);
    root.SetActive(false);
    EXPECT_TRUE(world.FindObjectsOfType<Recorder>(false).empty());
    root.SetActive(true);
    world.UnloadScenes();
    // The middle pair comes from switching only the root off and on, which reaches the leaf
    // through the whole chain. No step ran, so there is no Start.
    EXPECT_EQ(Recorder::Log(), (Log{"leaf.Awake", "leaf.OnEnable", "leaf.OnDisable", "leaf.OnEnable", "leaf.OnDisable",
                                    "leaf.OnDestroy"}));
    EXPECT_EQ(world.ObjectCount(), 0u);
}

}  // namespace
}  // namespace engine::testing
