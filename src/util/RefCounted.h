#pragma once

#include <cstdint>
#include <utility>

namespace util {

/// Base of objects shared through `Ref<T>`: an intrusive, non-atomic reference count.
/// Everything in the game runs on one thread, so the count needs neither locks nor atomics.
class RefCounted {
public:
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    /// Takes one more reference.
    void AddRef() const noexcept { ++_refCount; }

    /// Drops one reference; the last one destroys the object through `DestroySelf`.
    void Release() const noexcept {
        if (--_refCount == 0) {
            const_cast<RefCounted*>(this)->DestroySelf();
        }
    }

    /// The number of references held now (for tests and diagnostics).
    std::int32_t RefCount() const noexcept { return _refCount; }

protected:
    RefCounted() = default;
    virtual ~RefCounted() = default;

    /// Frees the object once nothing refers to it. Objects that live inside storage they do
    /// not own (a coroutine frame, for one) override this.
    virtual void DestroySelf() noexcept { delete this; }

private:
    mutable std::int32_t _refCount = 0;
};

/// Shared owner of a `RefCounted` object; an empty `Ref` owns nothing.
template <class T>
class Ref {
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    explicit Ref(T* object) noexcept : _object(object) {
        if (_object) _object->AddRef();
    }
    Ref(const Ref& other) noexcept : Ref(other._object) {}
    Ref(Ref&& other) noexcept : _object(std::exchange(other._object, nullptr)) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) noexcept : Ref(other.Get()) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(Ref<U>&& other) noexcept : _object(other.Detach()) {}

    ~Ref() {
        if (_object) _object->Release();
    }

    Ref& operator=(Ref other) noexcept {
        std::swap(_object, other._object);
        return *this;
    }

    T* Get() const noexcept { return _object; }
    T* operator->() const noexcept { return _object; }
    T& operator*() const noexcept { return *_object; }
    explicit operator bool() const noexcept { return _object != nullptr; }

    /// Drops the reference held, if any.
    void Reset() noexcept { Ref().swap(*this); }

    /// Gives up ownership without releasing; the caller takes over the reference.
    [[nodiscard]] T* Detach() noexcept { return std::exchange(_object, nullptr); }

    void swap(Ref& other) noexcept { std::swap(_object, other._object); }

    friend bool operator==(const Ref& a, const Ref& b) noexcept { return a._object == b._object; }

private:
    T* _object = nullptr;
};

/// Creates a `T` owned by the returned reference.
template <class T, class... Args>
Ref<T> MakeRef(Args&&... args) {
    return Ref<T>(new T(std::forward<Args>(args)...));
}

}  // namespace util
