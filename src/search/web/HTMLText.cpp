/*
 * Parses markup with gumbo as the content of a div and walks the resulting tree. htmlToText
 * gathers its text nodes, while decodeAttributeValue wraps the value in an anchor and reads the
 * parsed href back. The tree is freed when its owner leaves scope, so both copy what they need
 * into strings first.
 */
#include "search/web/HTMLText.h"

#include <gumbo.h>

#include <memory>
#include <vector>

namespace qvt {

namespace {

// Gumbo frees a tree through the options it was built with, so the pointer must outlive the tree;
// the static in fragmentOptions does.
struct OutputDeleter {
    const GumboOptions* options;
    void operator()(GumboOutput* output) const { gumbo_destroy_output(options, output); }
};
using ParsedFragment = std::unique_ptr<GumboOutput, OutputDeleter>;

const GumboOptions& fragmentOptions() {
    static const GumboOptions options = [] {
        GumboOptions made = kGumboDefaultOptions;
        made.max_errors = 0;  // parse errors are of no use here and cost time on hostile pages
        made.fragment_context = GUMBO_TAG_DIV;
        made.fragment_namespace = GUMBO_NAMESPACE_HTML;
        return made;
    }();
    return options;
}

ParsedFragment parse(std::string_view html) {
    const GumboOptions& options = fragmentOptions();
    return ParsedFragment(gumbo_parse_with_options(&options, html.data(), html.size()),
                          OutputDeleter{&options});
}

bool holdsNoText(const GumboNode* node) {
    if (node->type != GUMBO_NODE_ELEMENT) return false;
    GumboTag tag = node->v.element.tag;
    return tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_TEMPLATE;
}

const GumboVector* childrenOf(const GumboNode* node) {
    if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE)
        return &node->v.element.children;
    if (node->type == GUMBO_NODE_DOCUMENT) return &node->v.document.children;
    return nullptr;
}

// Walks the tree in document order with a stack of its own: hostile pages nest deeply.
template <typename Visit>
void walk(const GumboNode* root, Visit&& visit) {
    std::vector<const GumboNode*> stack{root};
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        // False skips only the children of this node; its siblings are still visited.
        if (!visit(node)) continue;
        if (const GumboVector* children = childrenOf(node)) {
            // Pushed in reverse, because the stack pops the last one first: children a, b, c come
            // out as a, b, c.
            for (unsigned i = children->length; i > 0; --i) {
                stack.push_back(static_cast<const GumboNode*>(children->data[i - 1]));
            }
        }
    }
}

}  // namespace

std::string htmlToText(std::string_view fragment) {
    if (fragment.empty()) return {};
    auto output = parse(fragment);
    if (!output) return std::string(fragment);
    std::string text;
    walk(output->document, [&](const GumboNode* node) {
        if (holdsNoText(node)) return false;
        // White space between elements is a node of its own; without it "<b>Fish</b> <i>Chips</i>"
        // would read "FishChips".
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
            node->type == GUMBO_NODE_CDATA) {
            text += node->v.text.text;
        }
        return true;
    });
    return text;
}

std::string decodeAttributeValue(std::string_view rawValue) {
    // Without "&" there is no reference to decode, so the parse is spared.
    if (rawValue.find('&') == std::string_view::npos) return std::string(rawValue);
    std::string html = "<a href=\"";
    html += rawValue;
    html += "\"></a>";
    auto output = parse(html);
    // The raw value stands in when the parse fails or no anchor with an href turns up.
    std::string value(rawValue);
    if (!output) return value;
    walk(output->document, [&](const GumboNode* node) {
        if (node->type != GUMBO_NODE_ELEMENT || node->v.element.tag != GUMBO_TAG_A) return true;
        if (const GumboAttribute* href = gumbo_get_attribute(&node->v.element.attributes, "href")) {
            value = href->value;
        }
        return false;
    });
    return value;
}

}  // namespace qvt
