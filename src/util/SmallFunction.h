/*
 * Stores one callable behind a fixed-size buffer and a table of three functions: invoke, move and
 * destroy. Construct picks the inline or heap table for the callable's type, and from then on the
 * wrapper works through that table without knowing the type. A null table pointer means empty, so
 * the pointer and the buffer must change in step.
 */
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace util {

template <class Signature, std::size_t Capacity = 24>
class SmallFunction;

namespace detail {
template <class F>
struct IsStdFunction : std::false_type {};
template <class Sig>
struct IsStdFunction<std::function<Sig>> : std::true_type {};
template <class Sig, std::size_t N>
struct IsStdFunction<SmallFunction<Sig, N>> : std::true_type {};
}  // namespace detail

/// True for callables that can be empty: pointers to functions and function wrappers.
template <class F>
inline constexpr bool IsNullableCallable = std::is_pointer_v<F> || std::is_member_pointer_v<F> ||
                                           std::is_null_pointer_v<F> || detail::IsStdFunction<F>::value;

/// True when `callable` is a function wrapper or pointer that holds nothing.
template <class F>
bool IsEmptyCallable(const F& callable) noexcept {
    if constexpr (std::is_null_pointer_v<std::remove_cvref_t<F>>) {
        return true;
    } else if constexpr (IsNullableCallable<std::remove_cvref_t<F>>) {
        return !callable;
    } else {
        return false;
    }
}

/// A move-only callable wrapper that keeps callables of up to `Capacity` bytes inside itself,
/// so registering a small handler costs no heap allocation. Larger callables go to the heap.
template <class R, class... Args, std::size_t Capacity>
class SmallFunction<R(Args...), Capacity> {
public:
    SmallFunction() noexcept = default;
    SmallFunction(std::nullptr_t) noexcept {}

    // Excluding SmallFunction itself leaves moves to the move constructor instead of wrapping one
    // wrapper in another.
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, SmallFunction> &&
                 std::is_invocable_r_v<R, std::decay_t<F>&, Args...>)
    SmallFunction(F&& callable) {
        Construct(std::forward<F>(callable));
    }

    /// Replaces the callable held with `callable`, built in place.
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, SmallFunction> &&
                 std::is_invocable_r_v<R, std::decay_t<F>&, Args...>)
    void Emplace(F&& callable) {
        // If building the new callable throws, the wrapper stays empty: the old one is already
        // gone and _ops is set last.
        Reset();
        Construct(std::forward<F>(callable));
    }

    SmallFunction(SmallFunction&& other) noexcept { MoveFrom(other); }

    SmallFunction& operator=(SmallFunction&& other) noexcept {
        if (this != &other) {
            Reset();
            MoveFrom(other);
        }
        return *this;
    }

    SmallFunction(const SmallFunction&) = delete;
    SmallFunction& operator=(const SmallFunction&) = delete;

    ~SmallFunction() { Reset(); }

    explicit operator bool() const noexcept { return _ops != nullptr; }

    // Must not be called while empty: _ops is read without a check.
    R operator()(Args... args) { return _ops->invoke(_storage, std::forward<Args>(args)...); }

    void Reset() noexcept {
        if (_ops) {
            // _ops is cleared before the callable is destroyed, so a destructor that reaches back
            // to this wrapper finds it empty and cannot destroy it twice.
            std::exchange(_ops, nullptr)->destroy(_storage);
        }
    }

private:
    struct Ops {
        R (*invoke)(void* storage, Args&&... args);
        void (*move)(void* to, void* from) noexcept;
        void (*destroy)(void* storage) noexcept;
    };

    // Moves between wrappers are noexcept, so a callable whose move may throw goes to the heap,
    // where only its pointer moves. With a Capacity of 24, a 24-byte lambda can stay inline and a
    // 32-byte one cannot.
    template <class Fn>
    static constexpr bool FitsInline = sizeof(Fn) <= Capacity && alignof(Fn) <= alignof(void*) &&
                                       std::is_nothrow_move_constructible_v<Fn>;

    template <class Fn>
    static constexpr bool IsNullable = IsNullableCallable<Fn> && !std::is_null_pointer_v<Fn>;

    // Moving also destroys the source object, so MoveFrom has only to clear the other wrapper's
    // _ops.
    template <class Fn>
    static constexpr Ops InlineOps{
        [](void* s, Args&&... args) -> R {
            return std::invoke(*static_cast<Fn*>(s), std::forward<Args>(args)...);
        },
        [](void* to, void* from) noexcept {
            ::new (to) Fn(std::move(*static_cast<Fn*>(from)));
            static_cast<Fn*>(from)->~Fn();
        },
        [](void* s) noexcept { static_cast<Fn*>(s)->~Fn(); },
    };

    // The buffer holds just a pointer; moving copies it and ownership passes with it, so the
    // source needs no destruction.
    template <class Fn>
    static constexpr Ops HeapOps{
        [](void* s, Args&&... args) -> R {
            return std::invoke(**static_cast<Fn**>(s), std::forward<Args>(args)...);
        },
        [](void* to, void* from) noexcept { ::new (to) Fn*(*static_cast<Fn**>(from)); },
        [](void* s) noexcept { delete *static_cast<Fn**>(s); },
    };

    template <class F>
    void Construct(F&& callable) {
        using Fn = std::decay_t<F>;
        // An empty std::function or a null function pointer leaves the wrapper empty, so operator
        // bool reports it as such.
        if constexpr (IsNullable<Fn>) {
            if (!callable) return;
        }
        if constexpr (FitsInline<Fn>) {
            ::new (static_cast<void*>(_storage)) Fn(std::forward<F>(callable));
            _ops = &InlineOps<Fn>;
        } else {
            ::new (static_cast<void*>(_storage)) Fn*(new Fn(std::forward<F>(callable)));
            _ops = &HeapOps<Fn>;
        }
    }

    // This wrapper must be empty on entry, since anything held would be overwritten without being
    // destroyed.
    void MoveFrom(SmallFunction& other) noexcept {
        if (other._ops) {
            other._ops->move(_storage, other._storage);
            _ops = std::exchange(other._ops, nullptr);
        }
    }

    alignas(void*) unsigned char _storage[Capacity];
    const Ops* _ops = nullptr;
};

}  // namespace util
