// The GenICam cameras Aravis finds (GigE Vision cameras answering its discovery broadcast
// on every network interface, USB3 Vision cameras on the USB buses), and which of them
// `genicam` alone opens: the first of the list.
#pragma once

#include <string>
#include <vector>

namespace host::cameras {

struct FoundCamera {
    std::string id;  // vendor-model-serial, as genicam:ID names it
    std::string address;
    std::string vendor;
    std::string model;
    std::string serial;
    std::string protocol;  // GigEVision, USB3Vision
};

// Every camera that answers now, in natural order of their IDs.
std::vector<FoundCamera> list_genicam_cameras();

// The camera `genicam` alone stands for: the first of list_genicam_cameras(), so that the
// one a run opens is the one the list shows first; empty when none answers.
std::string first_genicam_camera();

}  // namespace host::cameras
