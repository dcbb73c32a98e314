#include "services/TestModes.h"

#include <httplib.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace services {

void StoppableDelay::Wait(std::chrono::milliseconds delay) {
    std::unique_lock lock(_mutex);
    _wake.wait_for(lock, delay, [this] { return _stopping; });
}

void StoppableDelay::Started() {
    std::lock_guard lock(_mutex);
    _stopping = false;
}

void StoppableDelay::Stopping() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
}

void AnswerText(httplib::Response& response, int status, const std::string& text) {
    response.status = status;
    response.set_content(text + "\n", "text/plain");
}

void AnswerCutShort(httplib::Response& response, std::string body, std::size_t sentBytes,
                    const std::string& contentType) {
    auto content = std::make_shared<std::string>(std::move(body));
    const std::size_t cut = std::min(sentBytes, content->size());
    response.status = 200;
    // The provider writes the part that is sent, then reports a failure: the library then closes
    // the connection instead of finishing the answer.
    response.set_content_provider(content->size(), contentType,
                                  [content, cut](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                      if (offset < cut) sink.write(content->data() + offset, cut - offset);
                                      return false;
                                  });
}

}  // namespace services
