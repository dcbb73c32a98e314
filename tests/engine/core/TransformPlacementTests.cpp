// World placement kept by the transforms: after any sequence of changes and queries, every world
// query answers what the chain of local placements gives right now.

#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <functional>
#include <map>

#include "engine/core/Engine.h"
#include "engine/core/World.h"

namespace engine::testing {
namespace {

bool Near(const Vector3& a, const Vector3& b) { return glm::all(glm::epsilonEqual(a, b, 1e-4f)); }

bool Near(const Matrix4& a, const Matrix4& b) {
    for (int column = 0; column < 4; ++column) {
        if (!glm::all(glm::epsilonEqual(a[column], b[column], 1e-4f))) return false;
    }
    return true;
}

/// Rotations equal as turns (q and -q are the same turn).
bool SameTurn(const Quaternion& a, const Quaternion& b) { return std::abs(glm::dot(a, b)) > 1.0f - 1e-4f; }

/// The local-to-world matrix multiplied out from the local placements up the chain, now.
Matrix4 FromLocals(const Transform& transform) {
    Matrix4 matrix(1.0f);
    for (const Transform* t = &transform; t; t = t->Parent()) {
        matrix = glm::translate(Matrix4(1.0f), t->LocalPosition()) * glm::mat4_cast(t->LocalRotation()) *
                 glm::scale(Matrix4(1.0f), t->LocalScale()) * matrix;
    }
    return matrix;
}

Quaternion RotationFromLocals(const Transform& transform) {
    Quaternion rotation = IdentityRotation();
    for (const Transform* t = &transform; t; t = t->Parent()) rotation = t->LocalRotation() * rotation;
    return rotation;
}

/// Every world query of `transform` agrees with its chain of local placements.
void ExpectPlacedByLocals(const Transform& transform) {
    SCOPED_TRACE(transform.Path());
    const Matrix4 expected = FromLocals(transform);
    EXPECT_TRUE(Near(transform.LocalToWorld(), expected));
    EXPECT_TRUE(Near(transform.Position(), Vector3(expected[3])));
    EXPECT_TRUE(SameTurn(transform.Rotation(), RotationFromLocals(transform)));
    const Vector3 lengths(glm::length(Vector3(expected[0])), glm::length(Vector3(expected[1])),
                          glm::length(Vector3(expected[2])));
    EXPECT_TRUE(Near(glm::abs(transform.LossyScale()), lengths));
    const Vector3 point(0.5f, -2.0f, 3.0f);
    EXPECT_TRUE(Near(transform.TransformPoint(point), Vector3(expected * Vector4(point, 1.0f))));
    EXPECT_TRUE(Near(transform.InverseTransformPoint(Vector3(expected * Vector4(point, 1.0f))), point));
    EXPECT_TRUE(Near(transform.WorldToLocal() * expected, Matrix4(1.0f)));
}

/// Two roots: a → b → c and a → b → d, a → e; and f on its own. Only b and what is under it
/// are scaled unevenly, so b can change parents keeping its world placement exactly.
class TransformPlacement : public ::testing::Test {
public:  // the cases below change the fixture through a reference to it
    TransformPlacement() {
        a.SetLocalPosition({1, 2, 3});
        a.SetLocalRotation(EulerDegrees({0, 30, 0}));
        a.SetLocalScale({2, 2, 2});
        b.SetLocalPosition({0, 1, 0});
        b.SetLocalRotation(EulerDegrees({20, 0, 10}));
        b.SetLocalScale({1, 0.5f, 1});
        c.SetLocalPosition({0, 0, 2});
        c.SetLocalRotation(EulerDegrees({0, 0, 45}));
        d.SetLocalPosition({1, 0, 0});
        e.SetLocalPosition({-1, 0, 0});
        f.SetLocalPosition({5, 0, 0});
        f.SetLocalRotation(EulerDegrees({0, -90, 0}));
        f.SetLocalScale({3, 3, 3});
    }

    Transform& Make(const char* name, Transform* parent = nullptr) {
        return world.CreateObject(name, parent).GetTransform();
    }

    std::vector<Transform*> All() { return {&a, &b, &c, &d, &e, &f}; }

    /// Asks every transform for everything, so that all of it is kept.
    void QueryAll() {
        for (Transform* t : All()) ExpectPlacedByLocals(*t);
    }

    World world;
    Transform& a = Make("a");
    Transform& b = Make("b", &a);
    Transform& c = Make("c", &b);
    Transform& d = Make("d", &b);
    Transform& e = Make("e", &a);
    Transform& f = Make("f");
};

TEST_F(TransformPlacement, EveryChangeReachesTheWorldPlacementOfTheWholeSubtree) {
    struct Case {
        const char* name;
        std::function<void(TransformPlacement&)> change;
        bool keepsWorld;  ///< the change moves nothing in the world
    };
    const Case cases[] = {
        {"parent moved", [](auto& s) { s.b.SetLocalPosition({4, 0, -1}); }, false},
        {"grandparent scaled", [](auto& s) { s.a.SetLocalScale({0.5f, -2, 3}); }, false},
        {"grandparent turned", [](auto& s) { s.a.SetLocalRotation(EulerDegrees({90, 0, 0})); }, false},
        {"parent placed in the world", [](auto& s) { s.b.SetPositionAndRotation({0, 0, 9}, EulerDegrees({0, 0, 90})); },
         false},
        {"grandparent turned to look", [](auto& s) { s.a.LookAt({10, 0, 0}); }, false},
        {"parent reparented keeping the world", [](auto& s) { s.b.SetParent(&s.f, true); }, true},
        {"parent reparented keeping the local", [](auto& s) { s.b.SetParent(&s.f, false); }, false},
        {"parent to the root keeping the world", [](auto& s) { s.b.SetParent(nullptr, true); }, true},
        {"parent to the root keeping the local", [](auto& s) { s.b.SetParent(nullptr, false); }, false},
        {"root reparented under another", [](auto& s) { s.a.SetParent(&s.f, false); }, false},
        {"sibling order", [](auto& s) { s.d.SetSiblingIndex(0); }, true},
        {"same values written again",
         [](auto& s) {
             s.a.SetLocalPosition(s.a.LocalPosition());
             s.a.SetLocalRotation(s.a.LocalRotation());
             s.a.SetLocalScale(s.a.LocalScale());
         },
         true},
        {"grandchild kept across loads", [](auto& s) { s.world.DontDestroyOnLoad(s.c.Owner()); }, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TransformPlacement& s = *this;
        s.QueryAll();
        std::map<const Transform*, Matrix4> before;
        for (Transform* t : s.All()) before[t] = t->LocalToWorld();
        test.change(s);
        for (Transform* t : s.All()) {
            ExpectPlacedByLocals(*t);
            if (test.keepsWorld) {
                EXPECT_TRUE(Near(t->LocalToWorld(), before[t])) << t->Path() << " moved";
            }
        }
        if (!test.keepsWorld) {
            EXPECT_FALSE(Near(s.c.LocalToWorld(), before[&s.c])) << "the grandchild follows";
        }
        // Back to the fixture's shape for the next case.
        if (s.b.Parent() != &s.a) s.b.SetParent(&s.a, false);
        if (s.a.Parent()) s.a.SetParent(nullptr, false);
        s.a.SetLocalPosition({1, 2, 3});
        s.a.SetLocalRotation(EulerDegrees({0, 30, 0}));
        s.a.SetLocalScale({2, 2, 2});
        s.b.SetLocalPosition({0, 1, 0});
        s.b.SetLocalRotation(EulerDegrees({20, 0, 10}));
        s.b.SetLocalScale({1, 0.5f, 1});
    }
}

TEST_F(TransformPlacement, AChildFollowsItsParentWithTheExpectedFigures) {
    a.SetLocalPosition({10, 0, 0});
    a.SetLocalRotation(EulerDegrees({0, 90, 0}));
    a.SetLocalScale({2, 2, 2});
    b.SetLocalPosition({0, 0, 1});
    b.SetLocalRotation(IdentityRotation());
    b.SetLocalScale({1, 1, 1});
    EXPECT_TRUE(Near(b.Position(), {12, 0, 0}));
    EXPECT_TRUE(Near(b.LossyScale(), {2, 2, 2}));

    a.SetLocalPosition({0, 0, 0});
    EXPECT_TRUE(Near(b.Position(), {2, 0, 0})) << "moved with its parent";
    a.SetLocalScale({1, -3, 1});
    EXPECT_TRUE(Near(b.LossyScale(), {1, -3, 1})) << "mirrored with its parent";
    EXPECT_TRUE(Near(b.InverseTransformPoint({1, 0, 0}), {0, 0, 0}));
}

TEST_F(TransformPlacement, QueriesBetweenChangesOfOneFrameSeeEachChange) {
    // Only some transforms asked between the changes: the rest stays out of date until asked.
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        a.SetLocalPosition({static_cast<float>(step), 0, 0});
        ExpectPlacedByLocals(c);  // brings a, b and c up to date, not d or e
        b.SetLocalRotation(EulerDegrees({0, 0, 30.0f * static_cast<float>(step)}));
        ExpectPlacedByLocals(d);
        ExpectPlacedByLocals(c);
        a.SetLocalScale({1, static_cast<float>(step), 1});
        ExpectPlacedByLocals(e);
        ExpectPlacedByLocals(c);
    }
    // A deep change first, then the root's: the second marking meets the first one's subtree.
    c.SetLocalPosition({0, 3, 0});
    a.SetLocalRotation(EulerDegrees({45, 0, 0}));
    for (Transform* t : All()) ExpectPlacedByLocals(*t);
    // A child made under a parent whose placement is kept.
    Transform& late = Make("late", &c);
    late.SetLocalPosition({1, 1, 1});
    ExpectPlacedByLocals(late);
    a.SetLocalPosition({-4, 0, 0});
    ExpectPlacedByLocals(late);
}

/// In its first per-frame step: marks `Parent` for destruction, moves it, takes `Kept` out of it
/// keeping its world placement, and notes where `Child` (one that stays under it) and `Kept` are.
class DestroysMidFrame : public Component {
public:
    Transform* Parent = nullptr;
    Transform* Child = nullptr;
    Transform* Kept = nullptr;
    std::vector<Vector3> Seen;

    void Update() override {
        if (!Seen.empty()) return;
        GetWorld().Destroy(Parent->Owner());
        Parent->SetLocalPosition(Parent->LocalPosition() + Vector3(0, 10, 0));
        Seen.push_back(Child->Position());
        Kept->SetParent(nullptr, true);
        Seen.push_back(Kept->Position());
    }
};

/// Notes its world position when it is destroyed, with its whole tree.
class NotesPositionOnDestroy : public Component {
public:
    Vector3* Noted = nullptr;
    void OnDestroy() override { *Noted = GetTransform().Position(); }
};

TEST(TransformPlacementInTheLoop, ChildrenOfAnObjectDestroyedMidFrameAreAskedSafely) {
    Engine engine;
    World& world = engine.GetWorld();
    Transform& parent = world.CreateObject("parent").GetTransform();
    parent.SetLocalPosition({1, 0, 0});
    parent.SetLocalScale({2, 2, 2});
    Transform& doomed = world.CreateObject("doomed", &parent).GetTransform();
    doomed.SetLocalPosition({0, 0, 1});
    Transform& kept = world.CreateObject("kept", &parent).GetTransform();
    kept.SetLocalPosition({1, 0, 0});
    Transform& grandchild = world.CreateObject("grandchild", &doomed).GetTransform();
    grandchild.SetLocalPosition({0, 1, 0});
    Vector3 noted(-1.0f);
    grandchild.Owner().AddComponent<NotesPositionOnDestroy>().Noted = &noted;
    DestroysMidFrame& director = world.CreateObject("director").AddComponent<DestroysMidFrame>();
    director.Parent = &parent;
    director.Child = &doomed;
    director.Kept = &kept;
    EXPECT_TRUE(Near(kept.Position(), {3, 0, 0}));
    EXPECT_TRUE(Near(grandchild.Position(), {1, 2, 2}));

    engine.RunFrame();
    ASSERT_EQ(director.Seen.size(), 2u);
    EXPECT_TRUE(Near(director.Seen[0], {1, 10, 2})) << "a child of the marked parent follows its last move";
    EXPECT_TRUE(Near(director.Seen[1], {3, 10, 0})) << "taken out after the move, keeping its world placement";
    EXPECT_TRUE(Near(noted, {1, 12, 2})) << "asked during the destruction steps of its tree";
    EXPECT_EQ(kept.Parent(), nullptr);
    EXPECT_TRUE(Near(kept.Position(), {3, 10, 0}));
    EXPECT_TRUE(Near(kept.LossyScale(), {2, 2, 2}));
    EXPECT_EQ(world.ObjectCount(), 2u) << "the kept child and the director";
    kept.SetLocalPosition({0, 0, 0});
    EXPECT_TRUE(Near(kept.TransformPoint({1, 0, 0}), {2, 0, 0}));
}

}  // namespace
}  // namespace engine::testing
