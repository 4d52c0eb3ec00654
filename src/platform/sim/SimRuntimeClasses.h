// SimRuntimeClasses: the classes the simulated Mac knows by name at run time. It starts empty, as
// this machine has none of the platform's private graphics classes; a test adds the ones a path
// needs and reads back every value set on the objects made from them.
//
//   mac.panels.classes().addClass("CABackdropLayer", {.isLayer = true});
//   mac.panels.classes().addClass("CAFilter", {.classSelectors = {"filterWithName:"}});
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Panels.h"

namespace qvt::sim {

// An object made from a registered class; it keeps each value set on it, in order.
class SimRuntimeObject final : public RuntimeObject {
public:
    SimRuntimeObject(std::string className, std::string madeWith = {})
        : className_(std::move(className)), madeWith_(std::move(madeWith)) {}

    std::string className() const override { return className_; }
    void setValue(std::string_view key, RuntimeValue value) override {
        values_.emplace_back(std::string(key), std::move(value));
    }

    // The argument of the class message that made it ("gaussianBlur"), or empty.
    const std::string& madeWith() const { return madeWith_; }
    const std::vector<std::pair<std::string, RuntimeValue>>& values() const { return values_; }
    // The last value set under the key, or nothing.
    const RuntimeValue* value(std::string_view key) const {
        for (auto it = values_.rbegin(); it != values_.rend(); ++it) {
            if (it->first == key) return &it->second;
        }
        return nullptr;
    }

private:
    std::string className_;
    std::string madeWith_;
    std::vector<std::pair<std::string, RuntimeValue>> values_;
};

class SimRuntimeClasses final : public RuntimeClasses {
public:
    struct ClassInfo {
        bool isLayer = false;
        std::set<std::string> classSelectors;  // class messages it answers with a new object
    };

    bool classExists(std::string_view name) const override { return classes_.contains(std::string(name)); }
    bool isLayerClass(std::string_view name) const override {
        auto it = classes_.find(std::string(name));
        return it != classes_.end() && it->second.isLayer;
    }
    bool classRespondsTo(std::string_view className, std::string_view selector) const override {
        auto it = classes_.find(std::string(className));
        return it != classes_.end() && it->second.classSelectors.contains(std::string(selector));
    }
    std::shared_ptr<RuntimeObject> sendClassMessage(std::string_view className, std::string_view selector,
                                                    std::string_view argument) override {
        if (!classRespondsTo(className, selector)) return nullptr;
        return remember(std::make_shared<SimRuntimeObject>(std::string(className), std::string(argument)));
    }
    std::shared_ptr<RuntimeObject> makeInstance(std::string_view className) override {
        if (!classExists(className)) return nullptr;
        return remember(std::make_shared<SimRuntimeObject>(std::string(className)));
    }

    // ---- test controls ----
    void addClass(std::string name, ClassInfo info) { classes_[std::move(name)] = std::move(info); }
    // Every object made so far, in order.
    const std::vector<std::shared_ptr<SimRuntimeObject>>& objects() const { return objects_; }

private:
    std::shared_ptr<RuntimeObject> remember(std::shared_ptr<SimRuntimeObject> object) {
        objects_.push_back(object);
        return object;
    }

    std::map<std::string, ClassInfo> classes_;
    std::vector<std::shared_ptr<SimRuntimeObject>> objects_;
};

}  // namespace qvt::sim
