#pragma once
// What the production-file reader's parts (the document and its definitions,
// the stems and their logs) share about texts, keys and stray elements.

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "hpr/DatesAndRounding.h"
#include "hpr/Errors.h"
#include "hpr/XmlSeqParser.h"

namespace hprreader {

inline bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
inline bool EndsWith(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

// Wrapping 32-bit addition, as the keys of documents are combined.
inline int32_t AddWrap(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline bool IsReadableDate(std::string_view text) {
    try {
        XMLTimeStamp2DateTime(text);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

// An element with no content whose name is none of the names expected where it
// stands: it carries no value and takes no one's place.
inline bool IsStrayEmpty(const TXMLNode& node, std::initializer_list<std::string_view> expected) {
    if (node.NodeType() != TXMLNode::Kind::Element || node.GetChildCount() > 0) return false;
    for (std::string_view name : expected)
        if (node.NodeName() == name) return false;
    return true;
}

// The first child node of `node` that is not a stray empty element.
inline const TXMLNode* FirstChild(const TXMLNode& node, std::initializer_list<std::string_view> expected) {
    const TXMLChildNodeList& children = node.GetChildNodes();
    for (int i = 0; i < children.GetCount(); ++i)
        if (!IsStrayEmpty(*children.Get(i), expected)) return children.Get(i);
    return nullptr;
}

}  // namespace hprreader
