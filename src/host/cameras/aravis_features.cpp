/*
 * Opens a camera, flattens its tree of GenICam nodes into a list of CameraFeature and lets the
 * camera go, setting nothing on it. Three passes share one Walk: from Root, then from the
 * top-level categories, then from the remaining top-level features. A name already seen is
 * skipped, so the order of the passes decides where a feature stands in the list. A value that
 * cannot be read is left empty and does not end the listing.
 */
#include "host/cameras/aravis_features.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <set>

extern "C" {
#include <arv.h>
}

#include "host/cameras/aravis_discovery.hpp"

namespace host::cameras {
namespace {

// GLib's truth, as C++'s.
bool yes(gboolean value)
{
    return value != FALSE;
}

// What the walk has seen and found.
struct Walk {
    // Borrowed from the camera's device: valid only until the camera is unreferenced.
    ArvGc* genicam;
    // Holds categories and passed-over nodes too, so that a feature listed in two categories
    // appears once and a category leading back to itself ends.
    std::set<std::string> seen;
    std::vector<CameraFeature> found;
};

std::string number(double value)
{
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : "";
}

// An integer's bound, empty where it has none (Aravis gives the type's own limit).
std::string bound(gint64 value)
{
    return value == std::numeric_limits<gint64>::min() || value == std::numeric_limits<gint64>::max()
               ? ""
               : std::to_string(value);
}

std::string access_of(ArvGcFeatureNode* feature)
{
    std::string access;
    switch (arv_gc_feature_node_get_actual_access_mode(feature)) {
    case ARV_GC_ACCESS_MODE_RO:
        access = "ro";
        break;
    case ARV_GC_ACCESS_MODE_WO:
        access = "wo";
        break;
    // Any mode other than read-only and write-only counts as both.
    default:
        access = "rw";
        break;
    }
    // Availability goes first: a feature both unavailable and locked says only "unavailable", as
    // in "rw unavailable".
    if (!yes(arv_gc_feature_node_is_available(feature, nullptr))) {
        access += " unavailable";
    } else if (yes(arv_gc_feature_node_is_locked(feature, nullptr))) {
        access += " locked";
    }
    return access;
}

std::string about_of(ArvGcFeatureNode* feature)
{
    // In order of preference; an empty text is passed over like a null one. With no description,
    // an empty tooltip and the display name "Exposure Time", the last is taken.
    const std::initializer_list<const char*> texts = {arv_gc_feature_node_get_description(feature),
                                                      arv_gc_feature_node_get_tooltip(feature),
                                                      arv_gc_feature_node_get_display_name(feature)};
    const auto* found = std::find_if(texts.begin(), texts.end(), [](const char* t) { return t != nullptr && *t != 0; });
    return found != texts.end() ? *found : "";
}

// The value, range and choices of the feature, as far as they can be read now.
void read_value(ArvGcNode* node, CameraFeature& out, bool readable)
{
    // Only the reading of the value reports here; ranges and steps pass null, so their failure
    // does not blank the value. Each branch makes at most one such call, as GLib wants the error
    // still null when it is passed.
    GError* error = nullptr;
    // This test must precede the integer one: Aravis's enumerations implement its integer
    // interface too and would otherwise be listed as integers.
    if (yes(ARV_IS_GC_ENUMERATION(node))) {
        auto* enumeration = ARV_GC_ENUMERATION(node);
        out.type = "enumeration";
        guint count = 0;
        if (const char** names = arv_gc_enumeration_dup_available_string_values(enumeration, &count, nullptr)) {
            out.choices.assign(names, names + count);
            // Only the array is ours to free; the strings in it belong to the nodes, and choices
            // already has its copies.
            g_free(static_cast<gpointer>(names));
        }
        if (readable) {
            const char* value = arv_gc_enumeration_get_string_value(enumeration, &error);
            out.value = value != nullptr ? value : "";
        }
    } else if (yes(ARV_IS_GC_BOOLEAN(node))) {
        out.type = "boolean";
        out.choices = {"false", "true"};
        if (readable) {
            const gboolean value = arv_gc_boolean_get_value(ARV_GC_BOOLEAN(node), &error);
            // A failed read also returns a plain value, so the error, not the result, tells it
            // from a real false; the number branches do the same with zero.
            out.value = error == nullptr ? (yes(value) ? "true" : "false") : "";
        }
    } else if (yes(ARV_IS_GC_COMMAND(node))) {
        // A command has nothing to read, and executing it would act on the camera.
        out.type = "command";
    } else if (yes(ARV_IS_GC_FLOAT(node))) {
        auto* value = ARV_GC_FLOAT(node);
        out.type = "float";
        out.minimum = number(arv_gc_float_get_min(value, nullptr));
        out.maximum = number(arv_gc_float_get_max(value, nullptr));
        // Aravis gives the smallest double for a float without an increment of its own.
        if (const double step = arv_gc_float_get_inc(value, nullptr);
            std::isfinite(step) && step > std::numeric_limits<double>::min()) {
            out.step = number(step);
        }
        out.unit = arv_gc_float_get_unit(value) != nullptr ? arv_gc_float_get_unit(value) : "";
        if (readable) {
            const double now = arv_gc_float_get_value(value, &error);
            out.value = error == nullptr ? number(now) : "";
        }
    } else if (yes(ARV_IS_GC_INTEGER(node))) {
        auto* value = ARV_GC_INTEGER(node);
        out.type = "integer";
        out.minimum = bound(arv_gc_integer_get_min(value, nullptr));
        out.maximum = bound(arv_gc_integer_get_max(value, nullptr));
        out.step = std::to_string(arv_gc_integer_get_inc(value, nullptr));
        out.unit = arv_gc_integer_get_unit(value) != nullptr ? arv_gc_integer_get_unit(value) : "";
        if (readable) {
            const gint64 now = arv_gc_integer_get_value(value, &error);
            out.value = error == nullptr ? std::to_string(now) : "";
        }
    } else if (yes(ARV_IS_GC_STRING(node))) {
        out.type = "string";
        if (readable) {
            const char* value = arv_gc_string_get_value(ARV_GC_STRING(node), &error);
            out.value = value != nullptr ? value : "";
        }
    } else {
        out.type = "register";
    }
    g_clear_error(&error);
}

// Declared ahead because walk() and walk_category() call each other, once for each level of nested
// categories.
void walk(Walk& walk, const char* name);

void walk_category(Walk& w, ArvGcCategory* category)
{
    for (const GSList* feature = arv_gc_category_get_features(category); feature != nullptr; feature = feature->next) {
        walk(w, static_cast<const char*>(feature->data));
    }
}

void walk(Walk& w, const char* name)
{
    ArvGcNode* node = name != nullptr ? arv_gc_get_node(w.genicam, name) : nullptr;
    // The insertion comes last because it both asks and marks: a name that leads to no feature
    // node is never recorded.
    if (node == nullptr || !yes(ARV_IS_GC_FEATURE_NODE(node)) || !w.seen.insert(name).second) {
        return;
    }
    // A category adds no entry of its own, only those of the features it lists.
    if (yes(ARV_IS_GC_CATEGORY(node))) {
        walk_category(w, ARV_GC_CATEGORY(node));
        return;
    }
    auto* feature = ARV_GC_FEATURE_NODE(node);
    if (yes(ARV_IS_GC_ENUM_ENTRY(node)) || yes(ARV_IS_GC_PORT(node)) ||
        arv_gc_feature_node_get_visibility(feature) == ARV_GC_VISIBILITY_INVISIBLE ||
        !yes(arv_gc_feature_node_is_implemented(feature, nullptr))) {
        return;
    }
    CameraFeature out;
    out.name = name;
    out.access = access_of(feature);
    out.about = about_of(feature);
    // A locked feature is still read, since a lock only bars writing; a write-only or unavailable
    // one keeps its type and range but gets no value.
    read_value(node, out,
               arv_gc_feature_node_get_actual_access_mode(feature) != ARV_GC_ACCESS_MODE_WO &&
                   yes(arv_gc_feature_node_is_available(feature, nullptr)));
    w.found.push_back(std::move(out));
}

// The features other nodes stand behind (a register behind an integer, a converter behind
// a float): their workings, not features of their own. A category's list and a selector's
// are not among them.
void collect_workings(ArvDomNode* node, std::set<std::string>& workings)
{
    for (ArvDomNode* child = arv_dom_node_get_first_child(node); child != nullptr;
         child = arv_dom_node_get_next_sibling(child)) {
        if (yes(ARV_IS_GC_PROPERTY_NODE(child))) {
            auto* property = ARV_GC_PROPERTY_NODE(child);
            const ArvGcPropertyNodeType type = arv_gc_property_node_get_node_type(property);
            // The property types after P_UNKNONW are those that name another node, so only they
            // are asked for a linked one. An integer whose pValue names a register WidthReg puts
            // "WidthReg" among the workings.
            ArvGcNode* linked = type > ARV_GC_PROPERTY_NODE_TYPE_P_UNKNONW &&
                                        type != ARV_GC_PROPERTY_NODE_TYPE_P_FEATURE &&
                                        type != ARV_GC_PROPERTY_NODE_TYPE_P_SELECTED
                                    ? arv_gc_property_node_get_linked_node(property)
                                    : nullptr;
            const char* name = linked != nullptr && yes(ARV_IS_GC_FEATURE_NODE(linked))
                                   ? arv_gc_feature_node_get_name(ARV_GC_FEATURE_NODE(linked))
                                   : nullptr;
            if (name != nullptr) {
                workings.insert(name);
            }
        }
        // Goes down into every child, as the properties sit inside the feature elements, below the
        // root's own children.
        collect_workings(child, workings);
    }
}

// The top-level features, in the file's order.
std::vector<ArvGcFeatureNode*> top_level(ArvGc* genicam)
{
    std::vector<ArvGcFeatureNode*> features;
    ArvDomElement* root = arv_dom_document_get_document_element(ARV_DOM_DOCUMENT(genicam));
    for (ArvDomNode* child = root != nullptr ? arv_dom_node_get_first_child(ARV_DOM_NODE(root)) : nullptr;
         child != nullptr; child = arv_dom_node_get_next_sibling(child)) {
        if (yes(ARV_IS_GC_FEATURE_NODE(child))) {
            features.push_back(ARV_GC_FEATURE_NODE(child));
        }
    }
    return features;
}

}  // namespace

base::Result<std::vector<CameraFeature>> list_camera_features(const std::string& id)
{
    // An empty id is settled here, through the sorted list, so that the features shown are those
    // of the camera listed first.
    const std::string wanted = id.empty() ? first_genicam_camera() : id;
    if (wanted.empty()) {
        return base::Failure{"no GenICam camera answers"};
    }
    GError* error = nullptr;
    ArvCamera* camera = arv_camera_new(wanted.c_str(), &error);
    if (camera == nullptr) {
        // Copied before g_clear_error() frees the message.
        std::string why = error != nullptr && error->message != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
        return base::Failure{why};
    }
    ArvGc* genicam = arv_device_get_genicam(arv_camera_get_device(camera));
    Walk w{genicam, {}, {}};
    walk(w, "Root");
    // What the file leaves outside Root: categories first, as they list features, then
    // the features no category lists and no other node stands behind.
    std::set<std::string> workings;
    ArvDomElement* root = arv_dom_document_get_document_element(ARV_DOM_DOCUMENT(genicam));
    if (root != nullptr) {
        collect_workings(ARV_DOM_NODE(root), workings);
    }
    const std::vector<ArvGcFeatureNode*> features = top_level(genicam);
    for (ArvGcFeatureNode* feature : features) {
        if (yes(ARV_IS_GC_CATEGORY(feature))) {
            walk(w, arv_gc_feature_node_get_name(feature));
        }
    }
    for (ArvGcFeatureNode* feature : features) {
        // The workings only keep a feature from starting a walk here: one that a category lists
        // was already added by the passes above, even if another node uses it. Categories met
        // again end at once, their names being seen.
        if (const char* name = arv_gc_feature_node_get_name(feature); name != nullptr && !workings.contains(name)) {
            walk(w, name);
        }
    }
    // The last use of the nodes is behind us: they go with the camera, while the entries found
    // hold copies of their texts.
    g_object_unref(camera);
    // Moved explicitly, because a member of a local is not moved by a plain return and the whole
    // list would be copied.
    return std::move(w.found);
}

}  // namespace host::cameras
