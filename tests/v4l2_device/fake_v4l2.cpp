// A V4L2 camera for the tests, for a machine that has none: preloaded into the unmodified
// program, it answers for one device path as a capture driver would, streaming through
// memory-mapped buffers at a fixed rate. The descriptor the program gets is a real timer
// descriptor, so that poll and select see a frame become due as they would on a device;
// several may be open at once, and the one that asks for buffers streams. It has a
// webcam's controls (see webcam_controls), and a listing of its folder shows it.
//
//   FAKE_V4L2_DEVICE   the path it answers for (nothing else is touched)
//   FAKE_V4L2_FORMAT   GREY (default), YUYV or MJPG: the one format the device has
//   FAKE_V4L2_SIZE     WIDTHxHEIGHT[,WIDTHxHEIGHT...]: the sizes the device has, the first
//                      its own (default 512x256); asked for another, it takes the nearest,
//                      as a driver does, and answers with the size it took
//   FAKE_V4L2_FPS      frames a second (default 30)
//   FAKE_V4L2_JPEGS    for MJPG: the JPEG files its frames are, in turn (':' between them)
//   FAKE_V4L2_STATE    a file the values of its controls are kept in, NAME=VALUE a line,
//                      read when the program starts and written at every change
//   FAKE_V4L2_DENIED   when set, opening the device fails as for a user outside its group
//   FAKE_V4L2_CONTROL  a file whose first word, read at every dequeue, says what the
//                      camera does: "stop" delivers nothing, "hang" never returns from
//                      the dequeue (a stuck driver); anything else, or no file, runs
//
// Frame number k of a raw format has the luma (x + 2y + 3k) mod 256 at (x, y), chroma 128;
// an MJPG frame k is the JPEG file k mod n. The frame number is the buffer's sequence:
// frames due while no buffer was queued are dropped and still counted. As a driver does,
// VIDIOC_QUERYBUF tells a buffer's sequence and timestamp as it was last filled.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <linux/stat.h>
#include <linux/videodev2.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <vector>

namespace {

// The major number Linux gives to video devices. The stat family and statx both report it, so a
// program that checks the device number gets the same answer by either way.
constexpr unsigned kVideoMajor = 81;
// VIDIOC_REQBUFS cuts larger requests down to this and writes the count back: a program that asks
// for 8 gets 4.
constexpr unsigned kMaxBuffers = 4;

// Finds the next definition of a function after this library's own, which lets a replacement below
// call the C library without calling itself. F must be the function's exact type, since nothing
// checks the cast.
template <typename F> F real(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

struct Buffer {
    void* data = nullptr;
    bool queued = false;
    std::uint32_t sequence = 0;  // as last filled
    timeval timestamp{};
};

// A control as a driver declares it, with its value now.
struct Control {
    std::uint32_t id;
    std::uint32_t type;
    const char* name;        // the driver's words, as VIDIOC_QUERY_EXT_CTRL gives them
    const char* state_name;  // as FAKE_V4L2_STATE writes it
    std::int64_t minimum;
    std::int64_t maximum;
    std::uint64_t step;
    std::int64_t default_value;
    std::uint32_t flags;
    std::vector<const char*> menu;  // by index; null for an index the menu leaves out
    std::int64_t value = default_value;
};

// The controls of a UVC webcam, in the order of their ids: exposure_time_absolute is
// inactive, and refused, unless auto_exposure is on Manual Mode, as uvcvideo does.
std::vector<Control> webcam_controls()
{
    constexpr std::uint32_t kHeading = V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_WRITE_ONLY;
    return {
        {V4L2_CID_USER_CLASS, V4L2_CTRL_TYPE_CTRL_CLASS, "User Controls", "", 0, 0, 0, 0, kHeading, {}},
        {V4L2_CID_BRIGHTNESS, V4L2_CTRL_TYPE_INTEGER, "Brightness", "brightness", -64, 64, 1, 0, 0, {}},
        {V4L2_CID_AUTO_WHITE_BALANCE,
         V4L2_CTRL_TYPE_BOOLEAN,
         "White Balance, Automatic",
         "white_balance_automatic",
         0,
         1,
         1,
         1,
         0,
         {}},
        {V4L2_CID_GAIN, V4L2_CTRL_TYPE_INTEGER, "Gain", "gain", 0, 255, 1, 32, 0, {}},
        {V4L2_CID_POWER_LINE_FREQUENCY,
         V4L2_CTRL_TYPE_MENU,
         "Power Line Frequency",
         "power_line_frequency",
         0,
         2,
         1,
         1,
         0,
         {"Disabled", "50 Hz", "60 Hz"}},
        {V4L2_CID_SHARPNESS, V4L2_CTRL_TYPE_INTEGER, "Sharpness", "sharpness", 0, 6, 2, 2, 0, {}},
        {V4L2_CID_CAMERA_CLASS, V4L2_CTRL_TYPE_CTRL_CLASS, "Camera Controls", "", 0, 0, 0, 0, kHeading, {}},
        {V4L2_CID_EXPOSURE_AUTO,
         V4L2_CTRL_TYPE_MENU,
         "Auto Exposure",
         "auto_exposure",
         0,
         3,
         1,
         3,
         0,
         {nullptr, "Manual Mode", nullptr, "Aperture Priority Mode"}},
        {V4L2_CID_EXPOSURE_ABSOLUTE,
         V4L2_CTRL_TYPE_INTEGER,
         "Exposure Time, Absolute",
         "exposure_time_absolute",
         1,
         5000,
         1,
         156,
         V4L2_CTRL_FLAG_INACTIVE,
         {}},
        {V4L2_CID_PIXEL_RATE,
         V4L2_CTRL_TYPE_INTEGER64,
         "Pixel Rate",
         "pixel_rate",
         0,
         1'000'000'000,
         1,
         96'000'000,
         V4L2_CTRL_FLAG_READ_ONLY,
         {}},
    };
}

struct Size {
    unsigned width;
    unsigned height;
};

struct Device {
    std::string path;
    std::uint32_t format = V4L2_PIX_FMT_GREY;
    std::vector<Size> sizes{{512, 256}};
    unsigned width = 512;  // the size it streams, one of `sizes`
    unsigned height = 256;
    unsigned fps = 30;
    std::vector<std::vector<char>> jpegs;

    std::mutex mutex;
    // Every descriptor the program holds on the device is a timer descriptor of its own,
    // so that several may be open at once, as on a real device: the one that asked for
    // buffers streams, and only its timer runs.
    std::map<int, bool> handles;  // descriptor -> blocking
    int fd = -1;                  // the streaming one, -1 when none streams
    bool streaming = false;
    bool armed = false;  // the timer runs
    std::vector<Buffer> buffers;
    std::deque<unsigned> queue;  // queued buffers, in the order they were queued
    std::uint32_t sequence = 0;
    std::vector<Control> controls = webcam_controls();
    std::string state;  // the file the controls' values are kept in, across runs; empty: none
    // Listings of the device's folder under way, and whether each has shown the device yet.
    std::map<DIR*, bool> listings;

    std::uint32_t bytes_per_line(unsigned of_width) const
    {
        return format == V4L2_PIX_FMT_GREY ? of_width : format == V4L2_PIX_FMT_YUYV ? 2 * of_width : 0;
    }
    std::uint32_t bytes_per_line() const { return bytes_per_line(width); }
    std::uint32_t image_size(Size of) const
    {
        if (format != V4L2_PIX_FMT_MJPEG) {
            return bytes_per_line(of.width) * of.height;
        }
        std::size_t largest = 0;
        for (const auto& jpeg : jpegs) {
            largest = std::max(largest, jpeg.size());
        }
        return static_cast<std::uint32_t>(largest);
    }
    std::uint32_t image_size() const { return image_size({width, height}); }
    std::uint32_t buffer_stride() const
    {
        const auto page = static_cast<std::uint32_t>(sysconf(_SC_PAGESIZE));
        return (image_size() + page - 1) / page * page;
    }
};

std::vector<char> file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The controls' values as a file of NAME=VALUE lines, so that what one run sets the next
// finds, as on a real device, and a test can see what reached it.
void load_state(Device& d)
{
    std::ifstream in(d.state);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t equals = line.find('=');
        for (Control& control : d.controls) {
            if (equals != std::string::npos && line.compare(0, equals, control.state_name) == 0 &&
                std::strlen(control.state_name) == equals) {
                control.value = std::strtoll(line.c_str() + equals + 1, nullptr, 10);
            }
        }
    }
}

void save_state(const Device& d)
{
    if (d.state.empty()) {
        return;
    }
    std::ofstream out(d.state, std::ios::trunc);
    for (const Control& control : d.controls) {
        if (*control.state_name != '\0') {
            out << control.state_name << '=' << control.value << '\n';
        }
    }
}

Control* control_of(Device& d, std::uint32_t id)
{
    for (Control& control : d.controls) {
        if (control.id == id && control.type != V4L2_CTRL_TYPE_CTRL_CLASS) {
            return &control;
        }
    }
    return nullptr;
}

// Exposure time is the camera's own choice but in Manual Mode.
void update_flags(Device& d)
{
    Control* mode = control_of(d, V4L2_CID_EXPOSURE_AUTO);
    Control* exposure = control_of(d, V4L2_CID_EXPOSURE_ABSOLUTE);
    exposure->flags = mode->value == V4L2_EXPOSURE_MANUAL ? 0 : V4L2_CTRL_FLAG_INACTIVE;
}

Device& device()
{
    static Device* d = [] {
        auto* made = new Device;
        if (const char* path = std::getenv("FAKE_V4L2_DEVICE")) {
            made->path = path;
        }
        if (const char* format = std::getenv("FAKE_V4L2_FORMAT"); format != nullptr && std::strlen(format) == 4) {
            made->format = v4l2_fourcc(format[0], format[1], format[2], format[3]);
        }
        if (const char* sizes = std::getenv("FAKE_V4L2_SIZE")) {
            made->sizes.clear();
            Size size{};
            int used = 0;
            for (const char* at = sizes; std::sscanf(at, "%ux%u%n", &size.width, &size.height, &used) == 2;) {
                made->sizes.push_back(size);
                at += used;
                if (*at != ',') {
                    break;
                }
                ++at;
            }
            if (made->sizes.empty()) {
                made->sizes.push_back({512, 256});
            }
            made->width = made->sizes.front().width;
            made->height = made->sizes.front().height;
        }
        if (const char* fps = std::getenv("FAKE_V4L2_FPS")) {
            made->fps = static_cast<unsigned>(std::atoi(fps));
        }
        if (const char* jpegs = std::getenv("FAKE_V4L2_JPEGS")) {
            std::string list = jpegs;
            for (std::size_t start = 0; start <= list.size();) {
                const std::size_t end = std::min(list.find(':', start), list.size());
                if (end > start) {
                    made->jpegs.push_back(file_bytes(list.substr(start, end - start)));
                }
                start = end + 1;
            }
        }
        if (const char* state = std::getenv("FAKE_V4L2_STATE")) {
            made->state = state;
            load_state(*made);
        }
        update_flags(*made);
        return made;
    }();
    return *d;
}

// The path is compared as text: a link or another spelling of the same path goes to the C library.
// With no path configured, nothing matches.
bool is_device(const char* path)
{
    return path != nullptr && !device().path.empty() && device().path == path;
}

bool is_device_fd(int fd)
{
    // Before the device is made: the sanitizer's runtime maps memory (fd -1) before the
    // environment that names the device can be read.
    if (fd < 0) {
        return false;
    }
    Device& d = device();
    std::lock_guard lock(d.mutex);
    return d.handles.contains(fd);
}

// Opened anew for each call, so a test can change the camera's behaviour while the program runs. A
// missing or empty file gives an empty word, which dequeue treats as running.
std::string control_word()
{
    const char* control = std::getenv("FAKE_V4L2_CONTROL");
    if (control == nullptr) {
        return "run";
    }
    std::ifstream in(control);
    std::string word;
    in >> word;
    return word;
}

// Describes a character device, which neither the path, which need not exist, nor the timer
// descriptor would show by itself. statx fills its own structure with the same values.
void fill_character_device(struct stat& status)
{
    std::memset(&status, 0, sizeof status);
    status.st_mode = S_IFCHR | 0660;
    status.st_rdev = makedev(kVideoMajor, 7);
    status.st_nlink = 1;
    status.st_uid = getuid();
    status.st_gid = getgid();
    status.st_blksize = 4096;
}

// The size a driver takes when asked for this one: the nearest it has.
Size nearest(const Device& d, unsigned width, unsigned height)
{
    auto distance = [&](const Size& size) {
        const long dw = static_cast<long>(size.width) - static_cast<long>(width);
        const long dh = static_cast<long>(size.height) - static_cast<long>(height);
        return dw * dw + dh * dh;
    };
    Size best = d.sizes.front();
    for (const Size& size : d.sizes) {
        if (distance(size) < distance(best)) {
            best = size;
        }
    }
    return best;
}

// Lets a caller set errno and return the C library's failure value in one statement.
int fail(int error)
{
    errno = error;
    return -1;
}

// Starts or stops the frame timer. At 30 frames a second the period is 33333333 ns. The caller
// holds the mutex, and d.fd must be open.
void arm(Device& d, bool on)
{
    if (d.armed == on) {
        return;  // setting the timer again would start its period again
    }
    d.armed = on;
    itimerspec period{};
    if (on) {
        period.it_interval.tv_nsec = 1'000'000'000L / d.fps;
        // A zero it_value would leave the timer stopped. With this one the first frame is due a
        // full period after the start; when `on` is false, both stay zero and the timer stops.
        period.it_value = period.it_interval;
    }
    timerfd_settime(d.fd, 0, &period, nullptr);
}

void fill_frame(Device& d, unsigned index, v4l2_buffer& buffer)
{
    auto* bytes = static_cast<std::uint8_t*>(d.buffers[index].data);
    const std::uint32_t k = d.sequence;
    std::uint32_t used = 0;
    if (d.format == V4L2_PIX_FMT_MJPEG) {
        if (!d.jpegs.empty()) {
            const auto& jpeg = d.jpegs[k % d.jpegs.size()];
            std::memcpy(bytes, jpeg.data(), jpeg.size());
            used = static_cast<std::uint32_t>(jpeg.size());
        }
    } else {
        const bool yuyv = d.format == V4L2_PIX_FMT_YUYV;
        for (std::size_t y = 0; y < d.height; ++y) {
            std::uint8_t* row = bytes + y * d.bytes_per_line();
            for (std::size_t x = 0; x < d.width; ++x) {
                const auto luma = static_cast<std::uint8_t>((x + 2 * y + 3 * static_cast<std::size_t>(k)) & 0xFF);
                if (yuyv) {
                    row[2 * x] = luma;
                    row[2 * x + 1] = 128;
                } else {
                    row[x] = luma;
                }
            }
        }
        used = d.image_size();
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    buffer.index = index;
    buffer.bytesused = used;
    buffer.length = d.image_size();
    buffer.m.offset = index * d.buffer_stride();
    buffer.field = V4L2_FIELD_NONE;
    buffer.sequence = k;
    buffer.flags = V4L2_BUF_FLAG_MAPPED | V4L2_BUF_FLAG_DONE | V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC;
    buffer.timestamp.tv_sec = now.tv_sec;
    buffer.timestamp.tv_usec = now.tv_nsec / 1000;
    d.buffers[index].sequence = buffer.sequence;
    d.buffers[index].timestamp = buffer.timestamp;
}

// Takes the frames that have become due; returns how many.
std::uint64_t frames_due(Device& d)
{
    std::uint64_t expirations = 0;
    // Reading a timer descriptor gives the number of periods since the last read and sets it back
    // to zero. The descriptor never blocks, so with nothing due the read fails and the answer is
    // 0.
    if (real<ssize_t (*)(int, void*, size_t)>("read")(d.fd, &expirations, sizeof expirations) != sizeof expirations) {
        return 0;
    }
    return expirations;
}

int dequeue(Device& d, std::unique_lock<std::mutex>& lock, v4l2_buffer& buffer)
{
    while (true) {
        if (!d.streaming) {
            return fail(EINVAL);
        }
        const std::string word = control_word();
        if (word == "hang") {
            lock.unlock();
            while (true) {
                pause();
            }
        }
        if (word == "stop") {
            arm(d, false);
        } else {
            arm(d, true);
            if (const std::uint64_t due = frames_due(d); due > 0) {
                d.sequence += static_cast<std::uint32_t>(due - 1);  // all but the newest were dropped
                if (!d.queue.empty()) {
                    const unsigned index = d.queue.front();
                    d.queue.pop_front();
                    d.buffers[index].queued = false;
                    fill_frame(d, index, buffer);
                    ++d.sequence;
                    return 0;
                }
                ++d.sequence;
            }
        }
        if (!d.handles[d.fd]) {
            return fail(EAGAIN);
        }
        const int fd = d.fd;
        lock.unlock();
        pollfd wait{fd, POLLIN, 0};
        real<int (*)(pollfd*, nfds_t, int)>("poll")(&wait, 1, 10);
        lock.lock();
    }
}

// answer_control's answer for a request that is none of the control requests.
constexpr int kNotAControl = 1;

int query_control(Device& d, v4l2_query_ext_ctrl& query)
{
    constexpr std::uint32_t kNext = V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND;
    const std::uint32_t id = query.id & ~kNext;
    const bool next = (query.id & kNext) != 0;
    for (const Control& control : d.controls) {
        if (next ? control.id > id : control.id == id) {
            std::memset(&query, 0, sizeof query);
            query.id = control.id;
            query.type = control.type;
            std::snprintf(query.name, sizeof query.name, "%s", control.name);
            query.minimum = control.minimum;
            query.maximum = control.maximum;
            query.step = control.step;
            query.default_value = control.default_value;
            query.flags = control.flags;
            query.elem_size = control.type == V4L2_CTRL_TYPE_INTEGER64 ? 8 : 4;
            query.elems = 1;
            return 0;
        }
    }
    return fail(EINVAL);
}

int menu_entry(Device& d, v4l2_querymenu& entry)
{
    const Control* control = control_of(d, entry.id);
    if (control == nullptr || control->type != V4L2_CTRL_TYPE_MENU || entry.index >= control->menu.size() ||
        control->menu[entry.index] == nullptr) {
        return fail(EINVAL);
    }
    std::snprintf(reinterpret_cast<char*>(entry.name), sizeof entry.name, "%s", control->menu[entry.index]);
    return 0;
}

// A value the driver takes: a number brought into the range, on a step, as the kernel
// does; a menu entry the menu has.
bool taken(const Control& control, std::int64_t& value)
{
    if (control.type == V4L2_CTRL_TYPE_MENU) {
        return value >= 0 && static_cast<std::size_t>(value) < control.menu.size() &&
               control.menu[static_cast<std::size_t>(value)] != nullptr;
    }
    value = std::clamp(value, control.minimum, control.maximum);
    value = control.minimum + (value - control.minimum) / static_cast<std::int64_t>(control.step) *
                                  static_cast<std::int64_t>(control.step);
    return true;
}

int extended_controls(Device& d, unsigned long request, v4l2_ext_controls& list)
{
    for (std::uint32_t i = 0; i < list.count; ++i) {
        v4l2_ext_control& one = list.controls[i];
        Control* control = control_of(d, one.id);
        list.error_idx = i;
        if (control == nullptr || (list.which != V4L2_CTRL_WHICH_CUR_VAL && list.which != V4L2_CTRL_ID2WHICH(one.id))) {
            return fail(EINVAL);
        }
        const bool is64 = control->type == V4L2_CTRL_TYPE_INTEGER64;
        if (request == VIDIOC_G_EXT_CTRLS) {
            if ((control->flags & V4L2_CTRL_FLAG_WRITE_ONLY) != 0) {
                return fail(EACCES);
            }
            if (is64) {
                one.value64 = control->value;
            } else {
                one.value = static_cast<std::int32_t>(control->value);
            }
            continue;
        }
        // uvcvideo refuses a control that another one decides now.
        if ((control->flags & (V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_INACTIVE)) != 0) {
            return fail(EACCES);
        }
        std::int64_t value = is64 ? one.value64 : one.value;
        if (!taken(*control, value)) {
            return fail(EINVAL);
        }
        if (request == VIDIOC_S_EXT_CTRLS) {
            control->value = value;
            update_flags(d);
        }
    }
    list.error_idx = list.count;
    if (request == VIDIOC_S_EXT_CTRLS) {
        save_state(d);
    }
    return 0;
}

int answer_control(Device& d, unsigned long request, void* argument)
{
    switch (request) {
    case VIDIOC_QUERY_EXT_CTRL:
        return query_control(d, *static_cast<v4l2_query_ext_ctrl*>(argument));
    case VIDIOC_QUERYMENU:
        return menu_entry(d, *static_cast<v4l2_querymenu*>(argument));
    case VIDIOC_G_EXT_CTRLS:
    case VIDIOC_S_EXT_CTRLS:
    case VIDIOC_TRY_EXT_CTRLS:
        return extended_controls(d, request, *static_cast<v4l2_ext_controls*>(argument));
    default:
        return kNotAControl;
    }
}

// The requests only the streaming descriptor may make, as a driver keeps its buffers to
// the file handle that asked for them.
bool streams(unsigned long request)
{
    return request == VIDIOC_QUERYBUF || request == VIDIOC_QBUF || request == VIDIOC_DQBUF ||
           request == VIDIOC_STREAMON || request == VIDIOC_STREAMOFF;
}

int answer(Device& d, int fd, unsigned long request, void* argument)
{
    std::unique_lock lock(d.mutex);
    if (streams(request) && fd != d.fd) {
        return fail(EBUSY);
    }
    if (const int handled = answer_control(d, request, argument); handled != kNotAControl) {
        return handled;
    }
    switch (request) {
    case VIDIOC_QUERYCAP: {
        auto& cap = *static_cast<v4l2_capability*>(argument);
        std::memset(&cap, 0, sizeof cap);
        std::snprintf(reinterpret_cast<char*>(cap.driver), sizeof cap.driver, "fake_v4l2");
        std::snprintf(reinterpret_cast<char*>(cap.card), sizeof cap.card, "framegrab test camera");
        std::snprintf(reinterpret_cast<char*>(cap.bus_info), sizeof cap.bus_info, "platform:fake_v4l2");
        cap.version = (6U << 16) | (1U << 8);
        cap.device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
        cap.capabilities = cap.device_caps | V4L2_CAP_DEVICE_CAPS;
        return 0;
    }
    case VIDIOC_ENUM_FMT: {
        auto& description = *static_cast<v4l2_fmtdesc*>(argument);
        if (description.index != 0 || description.type != V4L2_BUF_TYPE_VIDEO_CAPTURE) {
            return fail(EINVAL);
        }
        description.pixelformat = d.format;
        description.flags = d.format == V4L2_PIX_FMT_MJPEG ? V4L2_FMT_FLAG_COMPRESSED : 0;
        std::snprintf(reinterpret_cast<char*>(description.description), sizeof description.description, "%.4s",
                      reinterpret_cast<const char*>(&d.format));
        return 0;
    }
    case VIDIOC_G_FMT:
    case VIDIOC_S_FMT:
    case VIDIOC_TRY_FMT: {
        auto& format = *static_cast<v4l2_format*>(argument);
        if (format.type != V4L2_BUF_TYPE_VIDEO_CAPTURE) {
            return fail(EINVAL);
        }
        if (request == VIDIOC_S_FMT && !d.buffers.empty()) {
            return fail(EBUSY);
        }
        // Its one format, whatever is asked, and of its sizes the nearest the one asked for.
        const Size size =
            request == VIDIOC_G_FMT ? Size{d.width, d.height} : nearest(d, format.fmt.pix.width, format.fmt.pix.height);
        if (request == VIDIOC_S_FMT) {
            d.width = size.width;
            d.height = size.height;
        }
        std::memset(&format.fmt.pix, 0, sizeof format.fmt.pix);
        format.fmt.pix.width = size.width;
        format.fmt.pix.height = size.height;
        format.fmt.pix.pixelformat = d.format;
        format.fmt.pix.field = V4L2_FIELD_NONE;
        format.fmt.pix.bytesperline = d.bytes_per_line(size.width);
        format.fmt.pix.sizeimage = d.image_size(size);
        format.fmt.pix.colorspace = V4L2_COLORSPACE_SRGB;
        return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
        auto& size = *static_cast<v4l2_frmsizeenum*>(argument);
        if (size.index >= d.sizes.size() || size.pixel_format != d.format) {
            return fail(EINVAL);
        }
        size.type = V4L2_FRMSIZE_TYPE_DISCRETE;
        size.discrete = {d.sizes[size.index].width, d.sizes[size.index].height};
        return 0;
    }
    case VIDIOC_G_INPUT:
        *static_cast<int*>(argument) = 0;
        return 0;
    case VIDIOC_S_INPUT:
        return *static_cast<int*>(argument) == 0 ? 0 : fail(EINVAL);
    case VIDIOC_ENUMINPUT: {
        auto& input = *static_cast<v4l2_input*>(argument);
        if (input.index != 0) {
            return fail(EINVAL);
        }
        const std::uint32_t index = input.index;
        std::memset(&input, 0, sizeof input);
        input.index = index;
        std::snprintf(reinterpret_cast<char*>(input.name), sizeof input.name, "Camera 1");
        input.type = V4L2_INPUT_TYPE_CAMERA;
        return 0;
    }
    case VIDIOC_G_PARM:
    case VIDIOC_S_PARM: {
        auto& parameters = *static_cast<v4l2_streamparm*>(argument);
        if (parameters.type != V4L2_BUF_TYPE_VIDEO_CAPTURE) {
            return fail(EINVAL);
        }
        std::memset(&parameters.parm.capture, 0, sizeof parameters.parm.capture);
        parameters.parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
        parameters.parm.capture.timeperframe = {1, d.fps};
        return 0;
    }
    case VIDIOC_REQBUFS: {
        auto& request_buffers = *static_cast<v4l2_requestbuffers*>(argument);
        if (request_buffers.type != V4L2_BUF_TYPE_VIDEO_CAPTURE || request_buffers.memory != V4L2_MEMORY_MMAP) {
            return fail(EINVAL);
        }
        if (d.streaming || (d.fd >= 0 && d.fd != fd)) {
            return fail(EBUSY);
        }
        request_buffers.count = std::min(request_buffers.count, kMaxBuffers);
        d.fd = request_buffers.count > 0 ? fd : -1;
        request_buffers.capabilities = V4L2_BUF_CAP_SUPPORTS_MMAP;
        d.buffers.assign(request_buffers.count, Buffer{});
        d.queue.clear();
        return 0;
    }
    case VIDIOC_QUERYBUF: {
        auto& buffer = *static_cast<v4l2_buffer*>(argument);
        if (buffer.type != V4L2_BUF_TYPE_VIDEO_CAPTURE || buffer.index >= d.buffers.size()) {
            return fail(EINVAL);
        }
        const std::uint32_t index = buffer.index;
        std::memset(&buffer, 0, sizeof buffer);
        buffer.index = index;
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.length = d.image_size();
        buffer.m.offset = index * d.buffer_stride();
        buffer.flags = (d.buffers[index].data != nullptr ? V4L2_BUF_FLAG_MAPPED : 0) |
                       (d.buffers[index].queued ? V4L2_BUF_FLAG_QUEUED : 0);
        buffer.sequence = d.buffers[index].sequence;
        buffer.timestamp = d.buffers[index].timestamp;
        return 0;
    }
    case VIDIOC_QBUF: {
        auto& buffer = *static_cast<v4l2_buffer*>(argument);
        if (buffer.type != V4L2_BUF_TYPE_VIDEO_CAPTURE || buffer.memory != V4L2_MEMORY_MMAP ||
            buffer.index >= d.buffers.size() || d.buffers[buffer.index].queued ||
            d.buffers[buffer.index].data == nullptr) {
            return fail(EINVAL);
        }
        d.buffers[buffer.index].queued = true;
        d.queue.push_back(buffer.index);
        buffer.flags = V4L2_BUF_FLAG_MAPPED | V4L2_BUF_FLAG_QUEUED;
        return 0;
    }
    case VIDIOC_DQBUF: {
        auto& buffer = *static_cast<v4l2_buffer*>(argument);
        if (buffer.type != V4L2_BUF_TYPE_VIDEO_CAPTURE || buffer.memory != V4L2_MEMORY_MMAP) {
            return fail(EINVAL);
        }
        return dequeue(d, lock, buffer);
    }
    case VIDIOC_STREAMON:
        if (*static_cast<int*>(argument) != V4L2_BUF_TYPE_VIDEO_CAPTURE || d.buffers.empty()) {
            return fail(EINVAL);
        }
        d.streaming = true;
        arm(d, true);
        return 0;
    case VIDIOC_STREAMOFF:
        if (*static_cast<int*>(argument) != V4L2_BUF_TYPE_VIDEO_CAPTURE) {
            return fail(EINVAL);
        }
        d.streaming = false;
        arm(d, false);
        for (Buffer& buffer : d.buffers) {
            buffer.queued = false;
        }
        d.queue.clear();
        return 0;
    default:
        if (const char* log = std::getenv("FAKE_V4L2_LOG")) {
            if (std::FILE* out = std::fopen(log, "a")) {
                std::fprintf(out, "ioctl 0x%lx not answered\n", request);
                std::fclose(out);
            }
        }
        return fail(ENOTTY);
    }
}

int open_device(int flags)
{
    if (std::getenv("FAKE_V4L2_DENIED") != nullptr) {
        return fail(EACCES);
    }
    Device& d = device();
    std::lock_guard lock(d.mutex);
    const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | ((flags & O_CLOEXEC) != 0 ? TFD_CLOEXEC : 0));
    if (fd < 0) {
        return fd;
    }
    if (d.handles.empty()) {
        d.sequence = 0;
    }
    d.handles[fd] = (flags & O_NONBLOCK) == 0;
    return fd;
}

// Whether `folder` is the one the device's path is in (/dev for /dev/video7).
bool is_device_folder(const char* folder)
{
    const std::string& path = device().path;
    const std::size_t slash = path.rfind('/');
    if (folder == nullptr || slash == std::string::npos) {
        return false;
    }
    std::string name = folder;
    while (name.size() > 1 && name.back() == '/') {
        name.pop_back();
    }
    return name == (slash == 0 ? "/" : path.substr(0, slash));
}

// After the folder's own entries, the device's, once, as a character device.
template <typename Entry> Entry* device_entry(DIR* folder)
{
    static Entry entry;
    Device& d = device();
    std::lock_guard lock(d.mutex);
    const auto listing = d.listings.find(folder);
    if (listing == d.listings.end() || listing->second) {
        return nullptr;
    }
    listing->second = true;
    std::memset(&entry, 0, sizeof entry);
    entry.d_ino = 1;
    entry.d_type = DT_CHR;
    entry.d_reclen = sizeof entry;
    std::snprintf(entry.d_name, sizeof entry.d_name, "%s", d.path.substr(d.path.rfind('/') + 1).c_str());
    return &entry;
}

// Whether open's third argument, the mode, is there to be read.
bool wants_mode(int flags)
{
    // O_TMPFILE shares a bit with O_DIRECTORY, so all its bits are compared; a plain O_DIRECTORY
    // open has no mode to read.
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

}  // namespace

// These take the C library's own functions' place, under its names (some of them reserved)
// and with its signatures; its headers name the parameters with reserved names too.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name)
extern "C" {

// The mode is read only if the flags say the caller passed one. Otherwise 0 is passed on, which
// the C library ignores for such flags.
int open(const char* path, int flags, ...)
{
    int mode = 0;
    if (wants_mode(flags)) {
        va_list arguments;
        va_start(arguments, flags);
        // The analyser does not see va_start on the line above as starting the list.
        mode = va_arg(arguments, int);  // NOLINT(clang-analyzer-valist.Uninitialized)
        va_end(arguments);
    }
    return is_device(path) ? open_device(flags) : real<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    int mode = 0;
    if (wants_mode(flags)) {
        va_list arguments;
        va_start(arguments, flags);
        // The analyser does not see va_start on the line above as starting the list.
        mode = va_arg(arguments, int);  // NOLINT(clang-analyzer-valist.Uninitialized)
        va_end(arguments);
    }
    return is_device(path) ? open_device(flags) : real<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
}

// `directory` plays no part in recognising the device; the path must be the configured one as
// written.
int openat(int directory, const char* path, int flags, ...)
{
    int mode = 0;
    if (wants_mode(flags)) {
        va_list arguments;
        va_start(arguments, flags);
        // The analyser does not see va_start on the line above as starting the list.
        mode = va_arg(arguments, int);  // NOLINT(clang-analyzer-valist.Uninitialized)
        va_end(arguments);
    }
    return is_device(path) ? open_device(flags)
                           : real<int (*)(int, const char*, int, ...)>("openat")(directory, path, flags, mode);
}

int openat64(int directory, const char* path, int flags, ...)
{
    int mode = 0;
    if (wants_mode(flags)) {
        va_list arguments;
        va_start(arguments, flags);
        // The analyser does not see va_start on the line above as starting the list.
        mode = va_arg(arguments, int);  // NOLINT(clang-analyzer-valist.Uninitialized)
        va_end(arguments);
    }
    return is_device(path) ? open_device(flags)
                           : real<int (*)(int, const char*, int, ...)>("openat64")(directory, path, flags, mode);
}

// The C library's checking headers turn a two-argument open into this call, so a program built
// with them would otherwise miss the device.
int __open_2(const char* path, int flags)
{
    return is_device(path) ? open_device(flags) : real<int (*)(const char*, int)>("__open_2")(path, flags);
}

int __open64_2(const char* path, int flags)
{
    return is_device(path) ? open_device(flags) : real<int (*)(const char*, int)>("__open64_2")(path, flags);
}

DIR* opendir(const char* name)
{
    DIR* folder = real<DIR* (*)(const char*)>("opendir")(name);
    if (folder != nullptr && is_device_folder(name)) {
        Device& d = device();
        std::lock_guard lock(d.mutex);
        d.listings[folder] = false;
    }
    return folder;
}

dirent* readdir(DIR* folder)
{
    dirent* entry = real<dirent* (*)(DIR*)>("readdir")(folder);
    return entry != nullptr ? entry : device_entry<dirent>(folder);
}

dirent64* readdir64(DIR* folder)
{
    dirent64* entry = real<dirent64* (*)(DIR*)>("readdir64")(folder);
    return entry != nullptr ? entry : device_entry<dirent64>(folder);
}

int closedir(DIR* folder)
{
    {
        Device& d = device();
        std::lock_guard lock(d.mutex);
        d.listings.erase(folder);
    }
    return real<int (*)(DIR*)>("closedir")(folder);
}

int close(int fd)
{
    if (is_device_fd(fd)) {
        Device& d = device();
        std::lock_guard lock(d.mutex);
        d.handles.erase(fd);
        if (fd == d.fd) {
            d.fd = -1;
            d.streaming = false;
            d.armed = false;
            d.buffers.clear();
            d.queue.clear();
        }
    }
    return real<int (*)(int)>("close")(fd);
}

int ioctl(int fd, unsigned long request, ...) noexcept
{
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (is_device_fd(fd)) {
        // The kernel reads the command's low 32 bits: a caller that passes it as an int
        // (ustreamer does) hands over a sign-extended long.
        return answer(device(), fd, request & 0xFFFFFFFFUL, argument);
    }
    return real<int (*)(int, unsigned long, void*)>("ioctl")(fd, request, argument);
}

void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) noexcept
{
    if (!is_device_fd(fd)) {
        return real<void* (*)(void*, size_t, int, int, int, off_t)>("mmap")(address, length, protection, flags, fd,
                                                                            offset);
    }
    Device& d = device();
    std::lock_guard lock(d.mutex);
    const std::uint32_t stride = d.buffer_stride();
    const auto index = static_cast<std::size_t>(offset / stride);
    if (fd != d.fd || index >= d.buffers.size() || offset % stride != 0 || length > stride) {
        errno = EINVAL;
        return MAP_FAILED;
    }
    void* memory = real<void* (*)(void*, size_t, int, int, int, off_t)>("mmap")(nullptr, length, PROT_READ | PROT_WRITE,
                                                                                MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory != MAP_FAILED) {
        d.buffers[index].data = memory;
    }
    return memory;
}

void* mmap64(void* address, size_t length, int protection, int flags, int fd, off_t offset) noexcept
{
    return mmap(address, length, protection, flags, fd, offset);
}

// Runs for every unmapping in the program. One that starts at a buffer's address marks it
// unmapped, so VIDIOC_QBUF refuses it from then on; the rest just pass through.
int munmap(void* address, size_t length) noexcept
{
    Device& d = device();
    {
        std::lock_guard lock(d.mutex);
        for (Buffer& buffer : d.buffers) {
            if (buffer.data == address) {
                buffer.data = nullptr;
            }
        }
    }
    return real<int (*)(void*, size_t)>("munmap")(address, length);
}

int stat(const char* __restrict path, struct stat* __restrict status) noexcept
{
    if (is_device(path)) {
        fill_character_device(*status);
        return 0;
    }
    return real<int (*)(const char*, struct stat*)>("stat")(path, status);
}

int stat64(const char* __restrict path, struct stat64* __restrict status) noexcept
{
    if (is_device(path)) {
        // Relies on both structures having the same layout, as they do on 64-bit Linux.
        fill_character_device(*reinterpret_cast<struct stat*>(status));
        return 0;
    }
    return real<int (*)(const char*, struct stat64*)>("stat64")(path, status);
}

int lstat(const char* __restrict path, struct stat* __restrict status) noexcept
{
    if (is_device(path)) {
        fill_character_device(*status);
        return 0;
    }
    return real<int (*)(const char*, struct stat*)>("lstat")(path, status);
}

// Needed besides stat because the program may check what it has opened: the real answer would
// describe a timer descriptor.
int fstat(int fd, struct stat* status) noexcept
{
    if (is_device_fd(fd)) {
        fill_character_device(*status);
        return 0;
    }
    return real<int (*)(int, struct stat*)>("fstat")(fd, status);
}

int fstatat(int directory, const char* __restrict path, struct stat* __restrict status, int flags) noexcept
{
    if (is_device(path)) {
        fill_character_device(*status);
        return 0;
    }
    return real<int (*)(int, const char*, struct stat*, int)>("fstatat")(directory, path, status, flags);
}

// The versioned entry points of older C libraries, which programs built against them call.
int __xstat(int version, const char* path, struct stat* status)
{
    if (is_device(path)) {
        fill_character_device(*status);
        return 0;
    }
    return real<int (*)(int, const char*, struct stat*)>("__xstat")(version, path, status);
}

int __fxstat(int version, int fd, struct stat* status)
{
    if (is_device_fd(fd)) {
        fill_character_device(*status);
        return 0;
    }
    return real<int (*)(int, int, struct stat*)>("__fxstat")(version, fd, status);
}

// A structure of its own, with major and minor apart, so fill_character_device cannot fill it; the
// mode and numbers here must stay equal to the ones there.
int statx(int directory, const char* __restrict path, int flags, unsigned int mask,
          struct statx* __restrict status) noexcept
{
    if (is_device(path)) {
        std::memset(status, 0, sizeof *status);
        // The basic fields are reported whatever `mask` asks for.
        status->stx_mask = STATX_BASIC_STATS;
        status->stx_mode = S_IFCHR | 0660;
        status->stx_nlink = 1;
        status->stx_uid = getuid();
        status->stx_gid = getgid();
        status->stx_rdev_major = kVideoMajor;
        status->stx_rdev_minor = 7;
        return 0;
    }
    return real<int (*)(int, const char*, int, unsigned, struct statx*)>("statx")(directory, path, flags, mask, status);
}

}  // extern "C"
// NOLINTEND(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name)
