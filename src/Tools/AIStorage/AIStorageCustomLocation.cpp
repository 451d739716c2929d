#include "Tools/AIStorage/AIStorageCustomLocation.h"

#include "Platform/PropertyList.h"

namespace AIStorageCustomLocationCoding {
namespace {

struct Failure {
    AIStorageDecodeError error;
};

std::string stringAt(plist_t dict, const char* key) {
    plist_t value = plist_dict_get_item(dict, key);
    if (!value) throw Failure{AIStorageDecodeError::keyNotFound};
    if (plist_get_node_type(value) != PLIST_STRING) throw Failure{AIStorageDecodeError::typeMismatch};
    try {
        return PropertyList::readString(value);
    } catch (const PropertyList::DecodeError&) {
        throw Failure{AIStorageDecodeError::typeMismatch};
    }
}

}  // namespace

plist_t encode(const AIStorageCustomLocation& location) {
    plist_t dict = PropertyList::makeDict();
    PropertyList::set(dict, "path", PropertyList::makeString(location.path));
    PropertyList::set(dict, "tool", PropertyList::makeString(rawValue(location.tool)));
    PropertyList::set(dict, "kind", PropertyList::makeString(title(location.kind)));
    return dict;
}

std::optional<AIStorageCustomLocation> decode(plist_t node, AIStorageDecodeError* error) {
    try {
        if (!node || plist_get_node_type(node) != PLIST_DICT)
            throw Failure{AIStorageDecodeError::typeMismatch};
        AIStorageCustomLocation location;
        location.path = stringAt(node, "path");
        const std::optional<AIStorageToolID> tool = aiStorageToolIDFromRawValue(stringAt(node, "tool"));
        if (!tool) throw Failure{AIStorageDecodeError::dataCorrupted};
        const std::optional<AIStorageKind> kind = aiStorageKindFromTitle(stringAt(node, "kind"));
        if (!kind) throw Failure{AIStorageDecodeError::dataCorrupted};
        location.tool = *tool;
        location.kind = *kind;
        return location;
    } catch (const Failure& failure) {
        if (error) *error = failure.error;
        return std::nullopt;
    }
}

std::string encodeList(const std::vector<AIStorageCustomLocation>& locations) {
    return encodeStoredList(locations, {});
}

std::string encodeStoredList(const std::vector<AIStorageCustomLocation>& locations,
                             const std::vector<std::string>& undecodedElements) {
    PropertyList::Node array(PropertyList::makeArray());
    for (const AIStorageCustomLocation& location : locations)
        PropertyList::append(array.get(), encode(location));
    for (const std::string& element : undecodedElements) {
        if (PropertyList::Node node = PropertyList::parse(element))
            PropertyList::append(array.get(), node.release());
    }
    return PropertyList::toBinary(array.get());
}

std::optional<AIStorageStoredList> decodeStoredList(std::string_view bytes) {
    PropertyList::Node root = PropertyList::parse(bytes);
    if (!root || plist_get_node_type(root.get()) != PLIST_ARRAY) return std::nullopt;
    AIStorageStoredList list;
    PropertyList::forEachItem(root.get(), [&](plist_t element) {
        if (std::optional<AIStorageCustomLocation> location = decode(element)) {
            list.locations.push_back(std::move(*location));
            return;
        }
        list.undecodedElements.push_back(PropertyList::toBinary(element));
        if (plist_get_node_type(element) != PLIST_DICT) return;
        try {
            list.undecodedPaths.push_back(stringAt(element, "path"));
        } catch (const Failure&) {
            // Nothing to protect: the element names no folder.
        }
    });
    return list;
}

std::optional<std::vector<AIStorageCustomLocation>> decodeList(std::string_view bytes) {
    PropertyList::Node root = PropertyList::parse(bytes);
    if (!root || plist_get_node_type(root.get()) != PLIST_ARRAY) return std::nullopt;
    std::vector<AIStorageCustomLocation> locations;
    locations.reserve(PropertyList::arraySize(root.get()));
    bool refused = false;
    PropertyList::forEachItem(root.get(), [&](plist_t item) {
        if (refused) return;
        std::optional<AIStorageCustomLocation> location = decode(item);
        if (location) {
            locations.push_back(std::move(*location));
        } else {
            refused = true;
        }
    });
    if (refused) return std::nullopt;
    return locations;
}

}  // namespace AIStorageCustomLocationCoding
