/*
 * Checks a filter that narrows a message connection to one message type, using two in-process link
 * ends wired to each other. A send on one end raises the other end's received event before the
 * call returns, so the tests assert straight afterwards without waiting. The filter sits on the
 * near end while the far end plays the remote side, and both ends write to one shared log from
 * which the order of sends can be read.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "http/TypedMessageFilter.h"
#include "tasks/TaskTestSupport.h"

namespace http {
namespace {

using tasks::testing::ErrorObject;
using tasks::testing::ParamOf;
using tasks::testing::Raised;

// The virtual destructor makes the type polymorphic, so a Message pointer can be tested at run
// time for being a Ping or a Pong.
struct Message {
    virtual ~Message() = default;
    std::string text;
};
struct Ping : Message {};
struct Pong : Message {};
using Pointer = std::shared_ptr<Message>;

/// One end of an in-process message link: what it sends, the other end receives.
class LinkEnd final : public IDataConnection<Pointer, Pointer> {
public:
    void Send(Pointer data) override {
        // The order is log, then the peer's handlers, then this end's sent event, so a sent
        // handler can rely on the message having been delivered already.
        log->push_back("base sent " + data->text);
        peer->_onDataReceived.Invoke(data);
        _onDataSent.Invoke(data);
    }
    util::Event<std::exception_ptr>& OnError() override { return _onError; }
    util::Event<Pointer>& OnDataSent() override { return _onDataSent; }
    util::Event<Pointer>& OnDataReceived() override { return _onDataReceived; }

    // Both pointers are borrowed and must be set before the first Send, which uses them directly.
    // An owning peer pointer would tie the two ends into a reference cycle.
    LinkEnd* peer = nullptr;
    std::vector<std::string>* log = nullptr;

private:
    util::Event<std::exception_ptr> _onError;
    util::Event<Pointer> _onDataSent;
    util::Event<Pointer> _onDataReceived;
};

using PingFilter = TypedMessageFilter<Message, Message, Ping, Ping>;

template <class T>
std::shared_ptr<T> Make(const std::string& text) {
    auto message = std::make_shared<T>();
    message->text = text;
    return message;
}

class TypedMessageFilterTest : public ::testing::Test {
protected:
    TypedMessageFilterTest() {
        // The default member initializers below have run by now, so both ends exist and can be
        // linked.
        near->peer = far.get();
        far->peer = near.get();
        near->log = far->log = &log;
    }
    std::vector<std::string> log;
    std::shared_ptr<LinkEnd> near = std::make_shared<LinkEnd>();
    std::shared_ptr<LinkEnd> far = std::make_shared<LinkEnd>();
};

TEST_F(TypedMessageFilterTest, PassesOnOnlyMessagesOfItsType) {
    PingFilter filter(near);
    std::vector<std::shared_ptr<Ping>> pings;
    filter.OnDataReceived().Subscribe([&](std::shared_ptr<Ping> ping) { pings.push_back(std::move(ping)); });

    const auto first = Make<Ping>("1");
    far->Send(first);
    // Pong is a sibling of Ping and Message is its base. Neither is a Ping, so two of the four
    // sends get through.
    far->Send(Make<Pong>("dropped"));
    far->Send(Make<Message>("dropped too"));
    far->Send(Make<Ping>("2"));
    ASSERT_EQ(pings.size(), 2u);
    EXPECT_EQ(pings[0], first);  // the very object, not a copy
    EXPECT_EQ(pings[1]->text, "2");
}

TEST_F(TypedMessageFilterTest, SendsThroughTheBaseThenReportsTheSend) {
    PingFilter filter(near);
    filter.OnDataSent().Subscribe([&](std::shared_ptr<Ping> ping) { log.push_back("filter sent " + ping->text); });
    std::vector<Pointer> arrived;
    far->OnDataReceived().Subscribe([&](Pointer message) { arrived.push_back(message); });

    const auto ping = Make<Ping>("hello");
    filter.Send(ping);
    EXPECT_EQ(log, (std::vector<std::string>{"base sent hello", "filter sent hello"}));
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0], ping);
    // The null check comes before the base is touched: the log still holds two entries afterwards.
    EXPECT_EQ(ParamOf(Raised([&] { filter.Send(nullptr); })), "data");
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(TypedMessageFilterTest, ForwardsErrorsAndLetsGoOfTheBase) {
    EXPECT_EQ(ParamOf(Raised([] { PingFilter(nullptr); })), "baseConnection");
    {
        PingFilter filter(near);
        std::vector<std::exception_ptr> errors;
        filter.OnError().Subscribe([&](std::exception_ptr error) { errors.push_back(error); });
        const auto error = std::make_exception_ptr(std::runtime_error("line noise"));
        near->OnError().Invoke(error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(ErrorObject(errors[0]), ErrorObject(error));
    }
    // The filter was destroyed at the end of the inner scope while the near end lives on, so the
    // zero counts show that its subscriptions were removed.
    EXPECT_EQ(near->OnError().Count(), 0u);
    EXPECT_EQ(near->OnDataReceived().Count(), 0u);
    far->Send(Make<Ping>("after"));  // must not reach the destroyed filter
}

}  // namespace
}  // namespace http
