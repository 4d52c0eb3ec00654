// WindowRegistry: the fixed table of WindowSpecs, one row per WindowCase.
//
//   WindowRegistry registry;                                   // owned by the composition root
//   const WindowSpec spec = registry.spec(WindowCase::start);  // "#/start", 680 x 720
//
// Nothing changes the table after construction, so it may be read from any thread.
// Every reader goes through spec(), which falls back to a generic row rather than fail when a row is
// missing.
#pragma once

#include <unordered_map>

#include "foundation/windows/WindowCase.h"
#include "foundation/windows/WindowSpec.h"

namespace qvt {

class WindowRegistry {
public:
    using Specs = std::unordered_map<WindowCase, WindowSpec>;

    // The full table of the twelve kinds.
    WindowRegistry();
    // A registry with exactly these rows (tests use it for the missing-row fallback).
    explicit WindowRegistry(Specs specs);

    // The row for the case, or fallbackSpec(windowCase) when there is none.
    WindowSpec spec(WindowCase windowCase) const;

    // The row every reader uses when the table has none: route "#/", 800 x 600, floating level,
    // present on every Space and over full-screen applications.
    static WindowSpec fallbackSpec(WindowCase windowCase);

    const Specs& specs() const { return specs_; }

private:
    Specs specs_;
};

}  // namespace qvt
