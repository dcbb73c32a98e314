/*
 * Holds the outcome of a read that runs later: pending, failed with an exception, or succeeded
 * with a value. A load changes state through MarkDone, which Complete calls on success.
 */
#include "engine/core/ResourceLoad.h"

#include <utility>

#include "util/Errors.h"

namespace engine {

ResourceLoad::ResourceLoad(std::string kind, std::string name) : _kind(std::move(kind)), _name(std::move(name)) {}

void ResourceLoad::ThrowUnlessSucceeded() const {
    if (!_done) {
        throw util::InvalidOperationException("The " + _kind + " '" + _name + "' has not been read yet");
    }
    // Rethrows the original exception, so its type survives, and does so again on each later call.
    if (_error) std::rethrow_exception(_error);
}

void ResourceLoad::MarkDone(std::exception_ptr error) noexcept {
    _error = std::move(error);
    _done = true;
}

TextLoad::TextLoad(std::string name) : ResourceLoad("text", std::move(name)) {}

const std::string& TextLoad::Result() const {
    ThrowUnlessSucceeded();
    return _text;
}

void TextLoad::Complete(std::string text) noexcept {
    // The value is stored before the load is marked done, so a finished load has its text.
    _text = std::move(text);
    MarkDone(nullptr);
}

JsonLoad::JsonLoad(std::string kind, std::string name) : ResourceLoad(std::move(kind), std::move(name)) {}

const JsonLoad::Document& JsonLoad::Result() const {
    ThrowUnlessSucceeded();
    return _document;
}

void JsonLoad::Complete(Document document) noexcept {
    _document = std::move(document);
    MarkDone(nullptr);
}

}  // namespace engine
