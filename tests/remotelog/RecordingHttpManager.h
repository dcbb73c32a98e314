#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "http/HttpRequest.h"
#include "http/HttpResponse.h"
#include "http/IRequestResponseManager.h"
#include "tasks/KiwoTaskCompletionSource.h"

namespace remotelog::testing {

/// An HTTP manager that keeps every request and answers each, when the test says so, with the
/// status it is told (200 unless changed).
class RecordingHttpManager : public http::IRequestResponseManager<http::HttpRequest, http::HttpResponse> {
public:
    struct Sent {
        http::HttpRequestPtr request;
        tasks::KiwoTaskCompletionSource<http::HttpResponsePtr> answer;
    };

    tasks::IKiwoTask<http::HttpResponsePtr> RegisterRequest(http::HttpRequestPtr request,
                                                            tasks::CancellationToken) override {
        sent.push_back({std::move(request), {}});
        auto task = sent.back().answer.ResultTask();
        if (answerAtOnce) Answer(sent.size() - 1);
        return task;
    }
    void CancelAllRequests() override {}

    /// Answers request `index` with `status` and `reason`.
    void Answer(std::size_t index) {
        auto response = std::make_shared<http::HttpResponse>();
        response->StatusCode = status;
        response->ReasonPhrase = reason;
        response->RequestMessage = sent[index].request;
        sent[index].answer.SetValue(response);
    }

    /// The body of request `index` as text.
    std::string Body(std::size_t index = 0) const {
        const auto& bytes = sent.at(index).request->Content->Bytes();
        return std::string(bytes.begin(), bytes.end());
    }

    std::vector<Sent> sent;
    bool answerAtOnce = true;
    int status = 200;
    std::optional<std::string> reason;
};

}  // namespace remotelog::testing
