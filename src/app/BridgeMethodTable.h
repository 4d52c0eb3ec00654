// BridgeMethodTable: the 72 bridge methods, in dispatch order, each with the handler that answers it.
//
//   BridgeMethodTable table;                                  // the protocol's methods, none bound
//   table.bind("settings.snapshot", settings, &SettingsRequestHandlers::handleSettingsSnapshot);
//   table.bind("calendar.events", calendar, &CalendarRequestHandlers::handleCalendarEvents);
//   if (const auto* row = table.find(request.type)) ...
//
// Names match exactly, case included. The rows keep the protocol's order (the order in which the web
// application's protocol lists them; tests hold the table to it); the lookup goes through a hash map
// built once from the rows, so no method costs more than another to find.
//
// Each area of request handlers binds its own rows, naming the method, the area object and its
// member. A member either answers at once (it returns its BridgeResponse and the table sends it) or
// takes the request's BridgeReply and answers when it can. A row nobody bound belongs to an area not
// built yet; the dispatcher answers it with `notAvailable`. The table refers to its areas without
// owning them: they outlive it.
//
// Thread affinity: built on the main queue before the first request; read there afterwards.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/BridgeCall.h"
#include "foundation/bridge/BridgeReply.h"
#include "foundation/bridge/BridgeResponse.h"

namespace qvt {

class BridgeMethodTable {
public:
    using Handler = std::function<void(const BridgeCall& call, BridgeReply reply)>;

    struct Row {
        std::string_view name;
        // Empty while no area has bound the method.
        Handler handler;
    };

    static constexpr std::size_t kMethodCount = 72;

    // The protocol's method names, in dispatch order.
    static std::span<const std::string_view> protocolMethods();

    // The protocol's methods, none bound.
    BridgeMethodTable();
    // A table of other names (literals: the rows refer to them).
    explicit BridgeMethodTable(std::vector<std::string_view> names);

    // Binds a method to a member of an area that answers at once.
    template <typename Area>
    void bind(std::string_view method, Area& area, BridgeResponse (Area::*member)(const BridgeCall&)) {
        bindRow(method, [&area, member](const BridgeCall& call, BridgeReply reply) {
            std::move(reply).send((area.*member)(call));
        });
    }
    // Binds a method to a member of an area that answers through the reply, at once or later.
    template <typename Area>
    void bind(std::string_view method, Area& area, void (Area::*member)(const BridgeCall&, BridgeReply)) {
        bindRow(method, [&area, member](const BridgeCall& call, BridgeReply reply) {
            (area.*member)(call, std::move(reply));
        });
    }

    // The row whose name equals `method` exactly, or nullptr.
    const Row* find(std::string_view method) const;

    std::span<const Row> rows() const { return rows_; }

    // The answer of a method whose area is not built yet.
    static BridgeResponse notAvailable(const BridgeCall& call);

private:
    // A method of the table that no area has bound yet; anything else is a mistake in the composition.
    void bindRow(std::string_view method, Handler handler);

    std::vector<Row> rows_;
    std::unordered_map<std::string_view, std::size_t> index_;
};

}  // namespace qvt
