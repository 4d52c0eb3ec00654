/*
 * Assembles a blurring layer from classes looked up by name and set up through string keys, so
 * nothing here links against them. The layer class and the blur filter are required and saturation
 * is optional; the layer itself is made last, once its filters are ready. A null result at a
 * required step passes straight up to the caller.
 */
#include "panels/BackdropLayer.h"

#include <fmt/format.h>

#include <array>
#include <vector>

namespace qvt {

std::optional<std::string> backdropLayerClass(const RuntimeClasses& classes) {
    static constexpr std::array<std::string_view, 4> candidates = {"CABackdropLayer", "_CABackdropLayer",
                                                                   "NSBackdropLayer", "_NSBackdropLayer"};
    for (auto name : candidates) {
        // A class with the right name that is not a layer is passed over, and the search goes on
        // to the next name.
        if (classes.classExists(name) && classes.isLayerClass(name)) return std::string(name);
    }
    return std::nullopt;
}

std::optional<std::string> backdropFilterClass(const RuntimeClasses& classes) {
    for (std::string_view name : {"CAFilter", "_CAFilter"}) {
        if (classes.classExists(name)) return std::string(name);
    }
    return std::nullopt;
}

std::shared_ptr<RuntimeObject> makeBackdropFilter(RuntimeClasses& classes, std::string_view filterName,
                                                  std::string_view key, double value) {
    auto filterClass = backdropFilterClass(classes);
    if (!filterClass) return nullptr;
    std::string_view selector;
    // The class is asked before the message is sent, since an Objective-C class raises an
    // exception on a selector it does not implement.
    if (classes.classRespondsTo(*filterClass, "filterWithName:")) {
        selector = "filterWithName:";
    } else if (classes.classRespondsTo(*filterClass, "filterWithType:")) {
        selector = "filterWithType:";
    } else {
        return nullptr;
    }
    auto filter = classes.sendClassMessage(*filterClass, selector, filterName);
    if (!filter) return nullptr;
    filter->setValue(key, value);
    return filter;
}

std::shared_ptr<RuntimeObject> configureBackdropLayer(BackdropContext& context) {
    Logger logger(context.log, "TaskbarBlur");
    bool shouldLog = !context.backdropLayerLogged;
    // Raised before the first early return, so a failed attempt uses up the logging too; shouldLog
    // keeps the earlier value for this call.
    context.backdropLayerLogged = true;
    auto& classes = context.panels.runtimeClasses();

    auto layerClass = backdropLayerClass(classes);
    if (!layerClass) {
        if (shouldLog) logger.error("Backdrop class not found.");
        return nullptr;
    }
    auto blur = makeBackdropFilter(classes, "gaussianBlur", "inputRadius", kBackdropBlurRadius);
    if (!blur) {
        if (shouldLog) {
            logger.error(fmt::format("Blur filter not created. Filter class: {}",
                                     backdropFilterClass(classes).value_or("nil")));
        }
        return nullptr;
    }
    std::vector<std::shared_ptr<RuntimeObject>> filters = {blur};
    // A missing saturation filter does not stop the layer: the list then holds the blur alone and
    // the logged count is 1 instead of 2.
    if (auto saturate = makeBackdropFilter(classes, "colorSaturate", "inputAmount", kBackdropSaturation)) {
        filters.push_back(saturate);
    }
    // Written before the layer is made, so these lines show what was found, not that a layer was
    // returned.
    if (shouldLog) {
        logger.info(fmt::format("Backdrop class: {}", *layerClass));
        logger.info(fmt::format("Filter class: {}", backdropFilterClass(classes).value_or("nil")));
        logger.info(
            fmt::format("Blur radius: {:f}, saturation: {:f}", kBackdropBlurRadius, kBackdropSaturation));
        logger.info(fmt::format("Filters count: {}", filters.size()));
    }
    auto layer = classes.makeInstance(*layerClass);
    if (!layer) return nullptr;
    for (std::string_view key :
         {"allowsInPlaceFiltering", "windowServerAware", "preallocatesScreenArea", "ignoresScreenClip"}) {
        layer->setValue(key, true);
    }
    // The same list goes under both keys: in Core Animation "filters" applies to the layer's own
    // content and "backgroundFilters" to what lies behind it.
    layer->setValue("filters", filters);
    layer->setValue("backgroundFilters", filters);
    return layer;
}

}  // namespace qvt
