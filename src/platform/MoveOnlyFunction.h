// MoveOnlyFunction: a callable that owns what it captures and can be moved but never copied, so a
// closure may hold a move-only value (a bridge reply, a unique_ptr) without wrapping it in a shared
// pointer.
//
//   MoveOnlyFunction<void()> task = [reply = std::move(reply)]() mutable { std::move(reply).succeed(); };
//   queue.async(std::move(task));
//
// It stands in for C++23's std::move_only_function, which our library level lacks. Calling it is a
// const operation, as with std::function, so a closure that holds one need not be mutable. Small
// callables that move without throwing live inside the object; larger ones on the heap. Calling an
// empty one is a programming error that stops the process.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/Check.h"

namespace qvt {

template <class Signature>
class MoveOnlyFunction;

namespace detail {

template <class T>
struct IsFunctionWrapper : std::false_type {};
template <class Signature>
struct IsFunctionWrapper<std::function<Signature>> : std::true_type {};
template <class Signature>
struct IsFunctionWrapper<MoveOnlyFunction<Signature>> : std::true_type {};

// Callables that may stand for "nothing": an empty one makes an empty MoveOnlyFunction.
template <class T>
constexpr bool canBeNull = std::is_pointer_v<T> || std::is_member_pointer_v<T> || IsFunctionWrapper<T>::value;

}  // namespace detail

template <class R, class... Args>
class MoveOnlyFunction<R(Args...)> {
public:
    MoveOnlyFunction() noexcept = default;
    MoveOnlyFunction(std::nullptr_t) noexcept {}  // NOLINT: implicit like std::function

    template <class F, class D = std::decay_t<F>>
        requires(!std::is_same_v<D, MoveOnlyFunction> && std::is_invocable_r_v<R, D&, Args...>)
    MoveOnlyFunction(F&& callable) {  // NOLINT: implicit like std::function
        if constexpr (detail::canBeNull<D>) {
            if (!callable) return;
        }
        if constexpr (isInline<D>) {
            ::new (static_cast<void*>(storage_)) D(std::forward<F>(callable));
        } else {
            *reinterpret_cast<D**>(storage_) = new D(std::forward<F>(callable));
        }
        operations_ = &operationsFor<D>;
    }

    MoveOnlyFunction(MoveOnlyFunction&& other) noexcept { takeFrom(other); }
    MoveOnlyFunction& operator=(MoveOnlyFunction&& other) noexcept {
        if (this != &other) {
            reset();
            takeFrom(other);
        }
        return *this;
    }
    MoveOnlyFunction& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }
    MoveOnlyFunction(const MoveOnlyFunction&) = delete;
    MoveOnlyFunction& operator=(const MoveOnlyFunction&) = delete;
    ~MoveOnlyFunction() { reset(); }

    explicit operator bool() const noexcept { return operations_ != nullptr; }
    friend bool operator==(const MoveOnlyFunction& function, std::nullptr_t) noexcept { return !function; }

    R operator()(Args... args) const {
        QVT_CHECK(operations_ != nullptr);
        return operations_->invoke(storage_, std::forward<Args>(args)...);
    }

private:
    static constexpr std::size_t kInlineSize = 4 * sizeof(void*);

    template <class D>
    static constexpr bool isInline = sizeof(D) <= kInlineSize && alignof(D) <= alignof(std::max_align_t) &&
                                     std::is_nothrow_move_constructible_v<D>;

    struct Operations {
        R (*invoke)(unsigned char* storage, Args&&... args);
        // Moves the callable from one storage to another, leaving the first without one.
        void (*relocate)(unsigned char* from, unsigned char* to) noexcept;
        void (*destroy)(unsigned char* storage) noexcept;
    };

    template <class D>
    static D& callableIn(unsigned char* storage) {
        if constexpr (isInline<D>) {
            return *std::launder(reinterpret_cast<D*>(storage));
        } else {
            return **reinterpret_cast<D**>(storage);
        }
    }

    template <class D>
    static constexpr Operations operationsFor{
        [](unsigned char* storage, Args&&... args) -> R {
            if constexpr (std::is_void_v<R>) {
                std::invoke(callableIn<D>(storage), std::forward<Args>(args)...);
            } else {
                return std::invoke(callableIn<D>(storage), std::forward<Args>(args)...);
            }
        },
        [](unsigned char* from, unsigned char* to) noexcept {
            if constexpr (isInline<D>) {
                D& callable = callableIn<D>(from);
                ::new (static_cast<void*>(to)) D(std::move(callable));
                callable.~D();
            } else {
                *reinterpret_cast<D**>(to) = *reinterpret_cast<D**>(from);
            }
        },
        [](unsigned char* storage) noexcept {
            if constexpr (isInline<D>) {
                callableIn<D>(storage).~D();
            } else {
                delete *reinterpret_cast<D**>(storage);
            }
        },
    };

    void takeFrom(MoveOnlyFunction& other) noexcept {
        if (!other.operations_) return;
        other.operations_->relocate(other.storage_, storage_);
        operations_ = std::exchange(other.operations_, nullptr);
    }

    void reset() noexcept {
        // Cleared first, so a callable whose destruction reaches this function again finds it empty.
        if (auto* operations = std::exchange(operations_, nullptr)) operations->destroy(storage_);
    }

    const Operations* operations_ = nullptr;
    alignas(std::max_align_t) mutable unsigned char storage_[kInlineSize];
};

}  // namespace qvt
