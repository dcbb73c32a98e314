/*
 * Checks how a request manager pairs answers with requests by identifier, over an in-process link
 * in place of a network. A test asks through the manager on the client end, `Deliver` carries the
 * queued messages across, the server end notes each identifier and text, and `Answer` queues a
 * reply under an identifier the test picks. Both ends share one queue owned by the fixture, so
 * nothing arrives until `Deliver` runs and a test can act between sending and arrival. Identifiers
 * come from a fixed list, which lets the tests name them in advance.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "http/IDRequestManager.h"
#include "tasks/TaskTestSupport.h"

namespace http {
namespace {

using namespace tasks;
using namespace tasks::testing;

struct Msg {
    std::string text;
};
using Data = std::shared_ptr<Msg>;
using Connection = IRequestResponseConnection<int, Data, Data>;
using Manager = IDRequestManager<int, Msg, Msg>;

/// One end of an in-process link. What an end sends reaches the other end's `OnRequest` or
/// `OnResponse` only when the link delivers, as messages on a network arrive later, in order.
class LinkEnd final : public Connection {
public:
    util::Event<EventArgs>& OnResponse() override { return _onResponse; }
    util::Event<EventArgs>& OnRequest() override { return _onRequest; }
    // Raises before anything is posted, so a failed send leaves the wire as it was. The switch
    // concerns requests only; `SendResponse` does not look at it.
    void SendRequest(Data data, int requestId) override {
        if (failSends) throw std::runtime_error("link down");
        // The delivery captures the peer as a raw pointer, so both ends must outlive whatever is
        // still on the wire.
        Post([peer = peer, args = EventArgs{requestId, std::move(data)}] { peer->_onRequest.Invoke(args); });
    }
    void SendResponse(Data data, int responseId) override {
        Post([peer = peer, args = EventArgs{responseId, std::move(data)}] { peer->_onResponse.Invoke(args); });
    }

    // `peer` and `wire` are borrowed, and both must be set before the first send because they are
    // used without a null check.
    LinkEnd* peer = nullptr;
    std::deque<std::function<void()>>* wire = nullptr;
    bool failSends = false;

private:
    void Post(std::function<void()> delivery) { wire->push_back(std::move(delivery)); }
    util::Event<EventArgs> _onResponse;
    util::Event<EventArgs> _onRequest;
};

class CountingIds final : public IRequestIdGenerator<int> {
public:
    explicit CountingIds(std::vector<int> ids) : _ids(std::move(ids)) {}
    // `at` turns a request for more identifiers than the test listed into an exception instead of
    // a read past the end.
    int GetId() override { return _ids.at(_next++); }

private:
    std::vector<int> _ids;
    std::size_t _next = 0;
};

/// A manager on the client end of a link; the server end answers each request it receives
/// with "re: <text>" when `answer` says so, or keeps its id for the test to answer.
class IDRequestManagerTest : public ::testing::Test {
protected:
    // The member initializers have already built the manager on ends that are not yet joined,
    // which works as long as building one sends nothing.
    IDRequestManagerTest() {
        client->peer = server.get();
        server->peer = client.get();
        client->wire = server->wire = &wire;
        server->OnRequest().Subscribe([this](const Connection::EventArgs& request) {
            received.push_back(request.id);
            receivedTexts.push_back(request.data->text);
        });
    }

    /// Delivers everything on the wire, including what the deliveries send.
    void Deliver() {
        // Each message leaves the queue before it runs, because running it may push new ones. The
        // loop looks at the queue again every time, so those go out in the same call.
        while (!wire.empty()) {
            auto next = std::move(wire.front());
            wire.pop_front();
            next();
        }
    }
    void Answer(int id, const std::string& text) { server->SendResponse(std::make_shared<Msg>(Msg{text}), id); }
    IKiwoTask<Data> Ask(const std::string& text, CancellationToken token = {}) {
        return manager->RegisterRequest(std::make_shared<Msg>(Msg{text}), token);
    }
    // Looks at the status first, so a pending or rejected task shows up as a readable mismatch and
    // `Result` is not asked for a value that is absent.
    static std::string Text(const IKiwoTask<Data>& task) {
        if (task.Status() != KiwoTaskStatus::Resolved) return "not resolved";
        return task.Result()->text;
    }

    std::deque<std::function<void()>> wire;
    std::shared_ptr<LinkEnd> client = std::make_shared<LinkEnd>();
    std::shared_ptr<LinkEnd> server = std::make_shared<LinkEnd>();
    std::shared_ptr<CountingIds> ids = std::make_shared<CountingIds>(std::vector<int>{10, 11, 12, 13});
    // Must stay below `client` and `ids`: members are initialized in declaration order, and this
    // one is built from both.
    std::unique_ptr<Manager> manager = std::make_unique<Manager>(client, ids);
    std::vector<int> received;
    std::vector<std::string> receivedTexts;
};

TEST_F(IDRequestManagerTest, EachResponseResolvesTheRequestWithItsIdentifier) {
    const auto first = Ask("one");
    const auto second = Ask("two");
    const auto third = Ask("three");
    Deliver();
    ASSERT_EQ(received, (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(receivedTexts, (std::vector<std::string>{"one", "two", "three"}));

    // Answers 12 before 10, so pairing by order of arrival would hand the text for "three" to the
    // first request.
    Answer(12, "re: three");
    Answer(10, "re: one");
    Deliver();
    EXPECT_EQ(Text(first), "re: one");
    EXPECT_EQ(Text(third), "re: three");
    EXPECT_EQ(second.Status(), KiwoTaskStatus::Pending);

    Answer(99, "nobody asked");    // an identifier not waited for
    Answer(10, "re: one, again");  // one already answered
    Deliver();
    EXPECT_EQ(Text(first), "re: one");
    EXPECT_EQ(second.Status(), KiwoTaskStatus::Pending);
    // Of 10, 11 and 12 only 11 is still open; the unknown 99 and the repeated 10 must not change
    // that count.
    EXPECT_EQ(manager->WaitingRequests(), 1u);
    Answer(11, "re: two");
    Deliver();
    EXPECT_EQ(Text(second), "re: two");
    EXPECT_EQ(manager->WaitingRequests(), 0u);
}

TEST_F(IDRequestManagerTest, AnIdentifierStillInUseIsRefusedAndTheFirstRequestKeepsIt) {
    // The list gives 7 to "first", 7 again to "second", which is refused, and 8 to "third". The
    // new manager is built before the assignment destroys the fixture's own.
    manager = std::make_unique<Manager>(client, std::make_shared<CountingIds>(std::vector<int>{7, 7, 8}));
    const auto first = Ask("first");
    const auto error = Raised([&] { Ask("second"); });
    ASSERT_TRUE(Holds<IDDuplicationException>(error));
    EXPECT_EQ(Message(error), "_idGenerator generates same id twice");
    // Rethrowing gives access to the typed exception, whose inner exception must show the argument
    // error beneath it.
    try {
        std::rethrow_exception(error);
    } catch (const IDDuplicationException& duplicate) {
        EXPECT_TRUE(Holds<util::ArgumentException>(duplicate.InnerException()));
    }
    const auto third = Ask("third");
    Deliver();
    EXPECT_EQ(received, (std::vector<int>{7, 8}));  // the refused request was not sent

    Answer(7, "re: first");
    Answer(8, "re: third");
    Deliver();
    EXPECT_EQ(Text(first), "re: first");
    EXPECT_EQ(Text(third), "re: third");
}

TEST_F(IDRequestManagerTest, CancellationsAndTheirErrors) {
    CancellationTokenSource token;
    const auto byToken = Ask("by token", token.Token());
    const auto kept = Ask("kept");
    token.Cancel();
    EXPECT_TRUE(Holds<TaskCanceledException>(byToken.Error()));
    EXPECT_EQ(manager->WaitingRequests(), 1u);

    const auto byAll = Ask("by all", CancellationToken::None());
    manager->CancelAllRequests();
    for (const auto& task : {kept, byAll}) {
        EXPECT_TRUE(Holds<RequestCanceledException>(task.Error()));
        // Cancelling everything is reported differently from cancelling by token: this error must
        // not count as a cancellation, while `byToken` ended with a task-cancelled one.
        EXPECT_FALSE(IsCancellation(task.Error()));
        EXPECT_EQ(Message(task.Error()), "");
    }

    // The three requests were already on the wire when they were cancelled, so this delivery still
    // brings 10, 11 and 12 to the server and fills `received` for the loop.
    Deliver();  // answers to all three come too late and change nothing
    for (const int id : received) Answer(id, "late");
    Deliver();
    EXPECT_TRUE(Holds<TaskCanceledException>(byToken.Error()));
    EXPECT_TRUE(Holds<RequestCanceledException>(kept.Error()));
    EXPECT_EQ(manager->WaitingRequests(), 0u);
}

TEST_F(IDRequestManagerTest, ArgumentsAndAPreCancelledToken) {
    EXPECT_EQ(ParamOf(Raised([&] { Manager(nullptr, ids); })), "connection");
    EXPECT_EQ(ParamOf(Raised([&] { Manager(client, nullptr); })), "idGenerator");
    EXPECT_EQ(ParamOf(Raised([&] { manager->RegisterRequest(nullptr, {}); })), "request");

    CancellationTokenSource cancelled;
    cancelled.Cancel();
    EXPECT_EQ(Ask("never", cancelled.Token()), KiwoTasksUtilities::GetCanceledTask<Data>());
    // An empty `received` means something only after a delivery, since a request that was sent
    // would otherwise still sit on the wire.
    Deliver();
    EXPECT_TRUE(received.empty());
}

// A send that fails reaches the caller and leaves nothing behind waiting for an answer.
TEST_F(IDRequestManagerTest, AFailedSendLeavesNothingWaiting) {
    client->failSends = true;
    EXPECT_EQ(Message(Raised([&] { Ask("lost"); })), "link down");
    EXPECT_EQ(manager->WaitingRequests(), 0u);
    client->failSends = false;
    const auto next = Ask("next");
    // The failed request used up identifier 10, so this one has 11. Its answer is queued behind
    // it, and one delivery carries both across in that order.
    Answer(11, "re: next");
    Deliver();
    EXPECT_EQ(Text(next), "re: next");
}

// A destroyed manager hears no more answers, so what still waits is cancelled.
TEST_F(IDRequestManagerTest, DestroyingTheManagerCancelsWhatWaits) {
    const auto waiting = Ask("one");
    manager.reset();
    EXPECT_TRUE(Holds<TaskCanceledException>(waiting.Error()));
    EXPECT_EQ(client->OnResponse().Count(), 0u);
    // The request itself is still on the wire and reaches the server. Only the answer that follows
    // comes back to the client end, where nobody listens any more.
    Deliver();
    Answer(10, "re: one");
    Deliver();  // must not reach the destroyed manager
}

}  // namespace
}  // namespace http
