/*
 * Checks the limiter's queueing against a connection whose requests end only when a test ends
 * them. A request goes from the limiter to `ControlledConnection`, which notes its name and keeps
 * a completion source for it; settling that source is what frees a place and lets the limiter
 * start the next one. There is no waiting or polling, so an operation's effects, including the
 * start of a queued request, must be complete when it returns. Requests are tracked by name, so
 * names must be unique within a test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "http/RequestCountLimiter.h"
#include "tasks/TaskTestSupport.h"

namespace http {
namespace {

using namespace tasks;
using namespace tasks::testing;

struct Req {
    std::string name;
};
struct Resp {
    std::string body;
};
using Manager = IRequestResponseManager<Req, Resp>;
using Limiter = RequestCountLimiter<Req, Resp>;

/// An in-process connection with the outcomes of a real one: a request runs until the test ends
/// it, its token or `CancelAllRequests` rejects it with a task-cancelled error, and it counts how
/// many run at once.
class ControlledConnection final : public Manager {
public:
    IKiwoTask<std::shared_ptr<Resp>> RegisterRequest(std::shared_ptr<Req> request, CancellationToken token) override {
        // A single-use switch. It raises before the name is noted, so a refused request does not
        // show up in `started`.
        if (failNextRegistration) {
            failNextRegistration = false;
            throw std::runtime_error("connection refused " + request->name);
        }
        if (token.IsCancellationRequested()) return KiwoTasksUtilities::GetCanceledTask<std::shared_ptr<Resp>>();
        started.push_back(request->name);
        KiwoTaskCompletionSource<std::shared_ptr<Resp>> source;
        // The map keeps a copy of the source while the caller gets the task of the local one.
        // Ending a request through the map works because both copies stand for the same task.
        running[request->name] = source;
        peakRunning = std::max(peakRunning, running.size());
        const std::string name = request->name;
        // Registered once the entry is in the map, so a cancellation finds it. The callback holds
        // a raw `this`, so the connection must live as long as the token can still call it.
        token.Register([this, name] { Cancel(name); });
        return source.ResultTask();
    }

    void CancelAllRequests() override {
        // The map is emptied before the first source is cancelled, because settling one can make
        // the limiter register a queued request here. That request must land in the fresh map and
        // not in the one being walked.
        auto all = std::move(running);
        running.clear();
        for (auto& [name, source] : all) source.CancelTask();
    }

    void Resolve(const std::string& name) { Take(name).SetValue(std::make_shared<Resp>(Resp{"response to " + name})); }
    void Reject(const std::string& name) { Take(name).SetError(MakeError("failed " + name)); }

    std::vector<std::string> started;
    std::map<std::string, KiwoTaskCompletionSource<std::shared_ptr<Resp>>> running;
    std::size_t peakRunning = 0;
    bool failNextRegistration = false;

private:
    // Removes the entry before the caller settles the source. With a maximum of 1, ending "a" may
    // start "b" inside the same call; if "a" were still in the map, `peakRunning` would record 2.
    // A name that is not running raises, so a mistaken script fails where it goes wrong.
    KiwoTaskCompletionSource<std::shared_ptr<Resp>> Take(const std::string& name) {
        const auto found = running.find(name);
        if (found == running.end()) throw std::logic_error(name + " is not running");
        auto source = found->second;
        running.erase(found);
        return source;
    }
    void Cancel(const std::string& name) {
        const auto found = running.find(name);
        // Unlike in `Take`, a missing entry is normal here: a token can be cancelled after its
        // request has ended.
        if (found == running.end()) return;
        auto source = found->second;
        running.erase(found);
        source.CancelTask();
    }
};

/// What a caller's task shows: "ok: <body>", "cancelled", "error: <message>" or "pending".
std::string Outcome(const IKiwoTask<std::shared_ptr<Resp>>& task) {
    switch (task.Status()) {
        case KiwoTaskStatus::Pending: return "pending";
        case KiwoTaskStatus::Resolved: return "ok: " + task.Result()->body;
        case KiwoTaskStatus::Rejected:
            // A cancelled task is a rejected one too, so the error type has to be looked at before
            // the general "error: " form.
            if (Holds<TaskCanceledException>(task.Error())) return "cancelled";
            return "error: " + Message(task.Error());
    }
    // Reached only by a status outside the three handled above.
    return "?";
}

/// A limiter over a controlled connection, with a token source per request name.
struct Rig {
    // `connection` is declared before `limiter`, so it already exists when the limiter is built
    // from it.
    explicit Rig(std::uint32_t max) : limiter(max, connection) {}

    void Register(const std::string& name) {
        // Indexing `tokens` creates the source on first use, and a later cancellation by the same
        // name finds that very source.
        tasks[name] = limiter.RegisterRequest(std::make_shared<Req>(Req{name}), tokens[name].Token());
    }
    std::map<std::string, std::string> Outcomes() const {
        std::map<std::string, std::string> result;
        for (const auto& [name, task] : tasks) result[name] = Outcome(task);
        return result;
    }

    std::shared_ptr<ControlledConnection> connection = std::make_shared<ControlledConnection>();
    Limiter limiter;
    std::map<std::string, CancellationTokenSource> tokens;
    std::map<std::string, IKiwoTask<std::shared_ptr<Resp>>> tasks;
};

TEST(RequestCountLimiter, StartsQueuedRequestsOldestFirstOnePerEndedRequest) {
    enum Kind { Register, Resolve, Reject, CancelToken, CancelAll };
    struct Op {
        Kind kind;
        std::string name;
    };
    // `started` lists the complete expected order of starts, and `outcomes` the state of each
    // request after the last operation, including those still pending.
    struct Case {
        std::string name;
        std::uint32_t max;
        std::vector<Op> ops;
        std::vector<std::string> started;
        std::map<std::string, std::string> outcomes;
    };
    // In the second case, with two places, "a" and "b" run while "c", "d" and "e" queue. Resolving
    // "b" starts "c", rejecting "a" starts "d" and resolving "c" starts "e", so "d" and "e" are
    // left pending.
    const std::vector<Case> cases = {
        {"a second request waits for the first and gets its own response",
         1,
         {{Register, "a"}, {Register, "b"}, {Resolve, "a"}, {Resolve, "b"}},
         {"a", "b"},
         {{"a", "ok: response to a"}, {"b", "ok: response to b"}}},
        {"first in, first out, after successes and failures alike",
         2,
         {{Register, "a"},
          {Register, "b"},
          {Register, "c"},
          {Register, "d"},
          {Register, "e"},
          {Resolve, "b"},
          {Reject, "a"},
          {Resolve, "c"}},
         {"a", "b", "c", "d", "e"},
         {{"a", "error: failed a"},
          {"b", "ok: response to b"},
          {"c", "ok: response to c"},
          {"d", "pending"},
          {"e", "pending"}}},
        {"a request cancelled while queued never starts",
         1,
         {{Register, "a"}, {Register, "b"}, {Register, "c"}, {CancelToken, "b"}, {Resolve, "a"}, {Resolve, "c"}},
         {"a", "c"},
         {{"a", "ok: response to a"}, {"b", "cancelled"}, {"c", "ok: response to c"}}},
        {"cancelling the oldest and the newest queued ones",
         1,
         {{Register, "a"},
          {Register, "b"},
          {Register, "c"},
          {Register, "d"},
          {CancelToken, "b"},
          {CancelToken, "d"},
          {Resolve, "a"}},
         {"a", "c"},
         {{"a", "ok: response to a"}, {"b", "cancelled"}, {"c", "pending"}, {"d", "cancelled"}}},
        {"a cancelled running request frees its place for the next",
         1,
         {{Register, "a"}, {Register, "b"}, {CancelToken, "a"}},
         {"a", "b"},
         {{"a", "cancelled"}, {"b", "pending"}}},
        {"cancelling after the start is left to the connection",
         1,
         {{Register, "a"}, {Register, "b"}, {Resolve, "a"}, {CancelToken, "b"}, {Register, "c"}},
         {"a", "b", "c"},
         {{"a", "ok: response to a"}, {"b", "cancelled"}, {"c", "pending"}}},
        {"cancel all rejects the queued ones and frees every place",
         2,
         {{Register, "a"},
          {Register, "b"},
          {Register, "c"},
          {Register, "d"},
          {CancelAll, ""},
          {Register, "e"},
          {Register, "f"},
          {Register, "g"}},
         {"a", "b", "e", "f"},
         {{"a", "cancelled"},
          {"b", "cancelled"},
          {"c", "cancelled"},
          {"d", "cancelled"},
          {"e", "pending"},
          {"f", "pending"},
          {"g", "pending"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig per case keeps names, tokens and the recorded peak from carrying over.
        Rig rig(c.max);
        for (const auto& op : c.ops) {
            switch (op.kind) {
                case Register: rig.Register(op.name); break;
                case Resolve: rig.connection->Resolve(op.name); break;
                case Reject: rig.connection->Reject(op.name); break;
                case CancelToken: rig.tokens[op.name].Cancel(); break;
                // Must free both places in the last case: "a" to "d" end as cancelled, then "e"
                // and "f" start at once and only "g" queues.
                case CancelAll: rig.limiter.CancelAllRequests(); break;
            }
            // The peak is a high-water mark, so it also catches an excess that came and went
            // within a single operation.
            EXPECT_LE(rig.connection->peakRunning, c.max);
        }
        EXPECT_EQ(rig.connection->started, c.started);
        EXPECT_EQ(rig.Outcomes(), c.outcomes);
        // Compares the limiter's own count with what really runs; after the second case both are
        // 2, for "d" and "e".
        EXPECT_EQ(static_cast<std::size_t>(rig.limiter.RunningRequests()), rig.connection->running.size());
    }
}

TEST(RequestCountLimiter, ChecksItsArguments) {
    auto connection = std::make_shared<ControlledConnection>();
    EXPECT_EQ(ParamOf(Raised([&] { Limiter(1, nullptr); })), "decoratedConnection");
    const auto zero = Raised([&] { Limiter(0, connection); });
    EXPECT_TRUE(Holds<ArgumentOutOfRangeException>(zero));
    // Compares the message and the parameter name word for word, so rewording the exception means
    // changing this line too.
    EXPECT_EQ(ArgumentErrorOf(zero), (ArgumentErrorInfo{"Must be more then zero", "maxParallelRequests"}));

    Limiter limiter(1, connection);
    EXPECT_EQ(ParamOf(Raised([&] { limiter.RegisterRequest(nullptr, {}); })), "request");
    CancellationTokenSource cancelled;
    cancelled.Cancel();
    const auto task = limiter.RegisterRequest(std::make_shared<Req>(Req{"a"}), cancelled.Token());
    EXPECT_EQ(task, KiwoTasksUtilities::GetCanceledTask<std::shared_ptr<Resp>>());
    // A token cancelled beforehand must lead neither to a start nor to a place being taken.
    EXPECT_TRUE(connection->started.empty());
    EXPECT_EQ(limiter.RunningRequests(), 0);
}

// The connection refusing a request at once must not cost the limiter a place.
TEST(RequestCountLimiter, AConnectionThatRaisesAtOnceKeepsThePlaceFree) {
    Rig rig(1);
    rig.connection->failNextRegistration = true;
    // With a place free the request starts inside the call, so the refusal comes back to the
    // caller as an exception and not through a task.
    EXPECT_EQ(Message(Raised([&] { rig.Register("a"); })), "connection refused a");
    EXPECT_EQ(rig.limiter.RunningRequests(), 0);

    rig.Register("b");
    rig.Register("c");
    rig.Register("d");
    // "b" holds the only place while "c" and "d" queue, so the next registration the connection
    // sees is the one for "c".
    rig.connection->failNextRegistration = true;
    // The caller of "c" already holds its task, so the refusal has to go there and not out of
    // `Resolve`. The same call must then move on to "d", or the place would stay empty with
    // nothing left to end.
    rig.connection->Resolve("b");  // c is refused when it starts: its task says so, d goes next
    EXPECT_EQ(Outcome(rig.tasks["c"]), "error: connection refused c");
    EXPECT_EQ(rig.connection->started, (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ(rig.limiter.RunningRequests(), 1);
}

TEST(RequestCountLimiter, OutlivedByItsRequests) {
    auto connection = std::make_shared<ControlledConnection>();
    CancellationTokenSource token;
    // Declared outside the inner scope so that both tasks can be looked at after the limiter is
    // gone.
    IKiwoTask<std::shared_ptr<Resp>> running;
    IKiwoTask<std::shared_ptr<Resp>> queued;
    {
        Limiter limiter(1, connection);
        // Both requests share one token, "a" running and "b" queued, so the single cancellation
        // below concerns them both.
        running = limiter.RegisterRequest(std::make_shared<Req>(Req{"a"}), token.Token());
        queued = limiter.RegisterRequest(std::make_shared<Req>(Req{"b"}), token.Token());
    }
    EXPECT_EQ(Outcome(queued), "cancelled");  // nothing could ever start it
    // The connection still holds the source for "a", so its caller gets the answer without the
    // limiter. Completing it must not touch the destroyed limiter either.
    connection->Resolve("a");
    EXPECT_EQ(Outcome(running), "ok: response to a");
    token.Cancel();  // the queued request's registration must not reach the limiter
    EXPECT_EQ(connection->started, (std::vector<std::string>{"a"}));
}

}  // namespace
}  // namespace http
