// BridgeMethodTable: the 72 bridge methods, in dispatch order, each with the handler that answers it.
//
//   if (const auto* row = BridgeMethodTable::standard().find(request.type)) {
//       return row->handler(app, call);
//   }
//
// Names match exactly, case included. The rows keep their specified order (it is the order in which
// the web application's protocol lists them, and tests hold the table to it); the lookup goes through
// a hash map built once from the rows, so no method costs more than another to find.
//
// A method whose subsystem is not part of this build is still a row: its handler answers
// "not_available" until the subsystem's handler takes the row over.
//
// Immutable after construction; safe to read from any thread.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/BridgeCall.h"
#include "foundation/bridge/BridgeResponse.h"

namespace qvt {

class AppDelegate;

class BridgeMethodTable {
public:
    using Handler = BridgeResponse (*)(AppDelegate& app, const BridgeCall& call);

    struct Row {
        std::string_view name;
        Handler handler;
    };

    static constexpr std::size_t kMethodCount = 72;

    // The table of this build.
    static const BridgeMethodTable& standard();

    explicit BridgeMethodTable(std::vector<Row> rows);

    // The row whose name equals `method` exactly, or nullptr.
    const Row* find(std::string_view method) const;

    std::span<const Row> rows() const { return rows_; }

    // The answer of a method whose subsystem is not part of this build.
    static BridgeResponse notAvailable(AppDelegate& app, const BridgeCall& call);

private:
    std::vector<Row> rows_;
    std::unordered_map<std::string_view, std::size_t> index_;
};

}  // namespace qvt
