#pragma once

#include <exception>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/AsyncOperation.h"

namespace engine {

class Resources;

/// A resource read on a later frame: `Resources` posts the read to the main-thread work queue for
/// the next frame to begin (a load asked for inside a frame is never done within that frame), and
/// the operation is done after the drain that ran it. Progress is 0 until then and 1 after. A read
/// that fails leaves the operation done with `Error()` set; nothing escapes into the queue.
class ResourceLoad : public AsyncOperation {
public:
    /// The kind of resource being read ("text", "scene", "template").
    const std::string& Kind() const noexcept { return _kind; }

    /// The name of the resource being read.
    const std::string& Name() const noexcept { return _name; }

    /// Whether the read has run, successfully or not.
    bool IsDone() const noexcept override { return _done; }

    /// 0 while the read waits for its frame, 1 once it has run.
    float Progress() const noexcept override { return _done ? 1.0f : 0.0f; }

    /// Why the read failed; empty while pending or after a successful read.
    const std::exception_ptr& Error() const noexcept { return _error; }

    /// Whether the read has run and produced a result.
    bool Succeeded() const noexcept { return _done && !_error; }

protected:
    ResourceLoad(std::string kind, std::string name);

    /// Raises `util::InvalidOperationException` while pending, and the read's own error when it
    /// failed.
    void ThrowUnlessSucceeded() const;

    /// Marks the read as run; `error` is empty on success.
    void MarkDone(std::exception_ptr error) noexcept;

private:
    std::string _kind;
    std::string _name;
    bool _done = false;
    std::exception_ptr _error;
};

/// The asynchronous read of a text resource.
class TextLoad final : public ResourceLoad {
public:
    /// A pending read of the text named `name`.
    explicit TextLoad(std::string name);

    /// The text read; raises while pending and the read's error when it failed.
    const std::string& Result() const;

private:
    friend class Resources;
    void Complete(std::string text) noexcept;

    std::string _text;
};

/// The asynchronous read of a JSON resource (a scene or an object template).
class JsonLoad final : public ResourceLoad {
public:
    using Document = std::shared_ptr<const nlohmann::ordered_json>;

    /// A pending read of the resource of kind `kind` ("scene" or "template") named `name`.
    JsonLoad(std::string kind, std::string name);

    /// The parsed document, shared with the resource cache; raises while pending and the read's
    /// error when it failed.
    const Document& Result() const;

private:
    friend class Resources;
    void Complete(Document document) noexcept;

    Document _document;
};

}  // namespace engine
