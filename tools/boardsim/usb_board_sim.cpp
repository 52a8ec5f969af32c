#include "usb_board_sim.h"

#include "device_link.h"
#include "frame_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace pagerprog {

namespace {

// Ten bit times (start, eight data, stop) at 9600 baud.
constexpr auto kByteTime = std::chrono::microseconds(1042);
constexpr int kPollMs = 10;
// Noise that a reply may be preceded by; it holds no header byte.
constexpr std::array<std::uint8_t, 4> kStrayBytes{0x00, 0x0D, 0xFF, 0x13};
// Answer to the board query: two bytes the programmer does not look at.
constexpr std::array<std::uint8_t, 2> kFirmwareVersion{0x05, 0x10};
// What a write is answered with instead of the acknowledgement.
constexpr std::array<std::uint8_t, 1> kRefusal{0x15};
// Keeps a line full of noise from growing the input without end.
constexpr std::size_t kMaxPendingInput = 4096;

struct FaultName {
    std::string_view name;
    UsbBoardFault fault;
};

constexpr std::array<FaultName, 10> kFaultNames{{
    {"none", UsbBoardFault::None},
    {"silent", UsbBoardFault::Silent},
    {"wrong-checksum", UsbBoardFault::WrongChecksum},
    {"wrong-prefix", UsbBoardFault::WrongPrefix},
    {"short-reply", UsbBoardFault::ShortReply},
    {"stray-bytes", UsbBoardFault::StrayBytes},
    {"wrong-ack", UsbBoardFault::WrongAck},
    {"changed-read-byte", UsbBoardFault::ChangedReadByte},
    {"bare-read-reply", UsbBoardFault::BareReadReply},
    {"hang-up", UsbBoardFault::HangUp},
}};

std::runtime_error system_error(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

void make_raw(int fd) {
    termios tio{};
    if (::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
}

bool is_transfer(std::string_view opcode) { return opcode == "AS" || opcode == "AR"; }

std::string_view opcode_of(const Frame& frame) {
    return {reinterpret_cast<const char*>(frame.data()) + kFrameHeader.size(), 2};
}

std::span<const std::uint8_t> payload_of(const Frame& frame) {
    return std::span(frame).subspan(kFramePrefixSize, frame.size() - kFrameOverhead);
}

int word_at(std::span<const std::uint8_t> bytes) { return (bytes[0] << 8) | bytes[1]; }

}  // namespace

std::optional<UsbBoardFault> usb_board_fault_named(std::string_view name) {
    for (const FaultName& f : kFaultNames) {
        if (f.name == name)
            return f.fault;
    }
    return std::nullopt;
}

std::string_view usb_board_fault_name(UsbBoardFault fault) {
    for (const FaultName& f : kFaultNames) {
        if (f.fault == fault)
            return f.name;
    }
    return "unknown";
}

const std::vector<std::string_view>& usb_board_fault_names() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> all;
        for (const FaultName& f : kFaultNames)
            all.push_back(f.name);
        return all;
    }();
    return names;
}

namespace {

// Closes a descriptor unless it was handed on.
class FdGuard {
public:
    explicit FdGuard(int fd) : fd_(fd) {}
    ~FdGuard() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    void release() { fd_ = -1; }

private:
    int fd_;
};

}  // namespace

std::unique_ptr<UsbBoardSim> UsbBoardSim::on_new_pty(const UsbBoardSimOptions& options) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        throw system_error("posix_openpt");
    FdGuard master_guard{master};
    std::array<char, 128> name{};
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name.data(), name.size()) != 0)
        throw system_error("pseudo-terminal setup");
    make_raw(master);
    const int held = ::open(name.data(), O_RDWR | O_NOCTTY);
    if (held < 0)
        throw system_error(name.data());
    FdGuard held_guard{held};
    auto board = serve_device(master, held, name.data(), options);
    master_guard.release();
    held_guard.release();
    return board;
}

std::unique_ptr<UsbBoardSim> UsbBoardSim::on_device(const std::string& path, const UsbBoardSimOptions& options) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        throw system_error(path);
    FdGuard guard{fd};
    make_raw(fd);
    termios tio{};
    if (::tcgetattr(fd, &tio) == 0) {
        ::cfsetispeed(&tio, B9600);
        ::cfsetospeed(&tio, B9600);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    auto board = serve_device(fd, -1, path, options);
    guard.release();
    return board;
}

std::unique_ptr<UsbBoardSim> UsbBoardSim::serve_device(int device_fd, int held_fd, const std::string& device_path,
                                                        const UsbBoardSimOptions& options) {
    if (!options.link_path.empty())
        link_device(device_path, options.link_path);
    return std::unique_ptr<UsbBoardSim>(new UsbBoardSim(device_fd, held_fd, device_path, options));
}

UsbBoardSim::UsbBoardSim(int device_fd, int held_fd, const std::string& device_path,
                         const UsbBoardSimOptions& options)
    : device_fd_(device_fd),
      held_fd_(held_fd),
      port_path_(options.link_path.empty() ? device_path : options.link_path),
      link_path_(options.link_path),
      baud_timing_(options.baud_timing),
      fault_(options.fault),
      programming_ms_(options.programming_ms),
      pager_(options.pager),
      first_pager_(options.pager),
      frame_log_(options.frame_log_path.empty() ? nullptr
                                                : std::make_unique<FrameLog>(options.frame_log_path, port_path_)),
      thread_([this] {
          if (frame_log_)
              frame_log_->started(usb_board_fault_name(fault_));
          serve();
      }) {}

UsbBoardSim::~UsbBoardSim() { hang_up(); }

void UsbBoardSim::hang_up() {
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    close_device();
}

void UsbBoardSim::forget_exclusive_use() {
    const std::lock_guard lock(mutex_);
    // Only a pseudo-terminal's own end is held; a device's other end is not ours.
    if (!hung_up_ && held_fd_ >= 0)
        ::ioctl(held_fd_, TIOCNXCL);
}

void UsbBoardSim::close_device() {
    const std::lock_guard lock(mutex_);
    if (hung_up_)
        return;
    if (!link_path_.empty())
        ::unlink(link_path_.c_str());
    ::close(device_fd_);
    if (held_fd_ >= 0)
        ::close(held_fd_);
    hung_up_ = true;
}

PagerImage UsbBoardSim::pager() const {
    const std::lock_guard lock(mutex_);
    return pager_;
}

void UsbBoardSim::set_pager(const PagerImage& pager) {
    const std::lock_guard lock(mutex_);
    pager_ = pager;
}

void UsbBoardSim::attach_new_pager() {
    const std::lock_guard lock(mutex_);
    pager_ = first_pager_;
    if (frame_log_)
        frame_log_->attached();
}

void UsbBoardSim::attach_returned_pager(const PagerImage& memory, std::string_view board, int pager) {
    const std::lock_guard lock(mutex_);
    pager_ = memory;
    if (frame_log_)
        frame_log_->attached_again(board, pager);
}

std::vector<Frame> UsbBoardSim::received_frames() const {
    const std::lock_guard lock(mutex_);
    return received_;
}

bool UsbBoardSim::quiet() const {
    const std::lock_guard lock(mutex_);
    if (hung_up_)
        return true;
    int unread = 0;
    ::ioctl(device_fd_, FIONREAD, &unread);
    return unread == 0 && !busy_;
}

void UsbBoardSim::serve() {
    while (!stop_) {
        pollfd p{device_fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, kPollMs);
        if (ready > 0 && (p.revents & POLLIN) != 0) {
            busy_ = true;
            take_input();
            busy_ = false;
        } else if (ready > 0) {
            // A device without a peer reports a hang-up at once; do not spin on it.
            pause_ms(kPollMs);
        }
    }
}

void UsbBoardSim::take_input() {
    std::array<std::uint8_t, 256> buffer{};
    const ssize_t n = ::read(device_fd_, buffer.data(), buffer.size());
    if (n <= 0)
        return;
    input_.insert(input_.end(), buffer.begin(), buffer.begin() + n);
    while (!stop_) {
        const std::optional<Frame> request = next_frame(input_);
        if (!request)
            break;
        answer(*request);
    }
    if (input_.size() > kMaxPendingInput)
        input_.erase(input_.begin(), input_.end() - static_cast<std::ptrdiff_t>(kFramePrefixSize));
}

void UsbBoardSim::answer(const Frame& request) {
    {
        const std::lock_guard lock(mutex_);
        received_.push_back(request);
    }
    const std::string_view opcode = opcode_of(request);
    const UsbBoardFault fault = fault_;
    std::optional<Frame> reply = reply_to(request);
    const bool stored_write = reply && opcode == "AS";
    if (!reply || fault == UsbBoardFault::Silent) {
        // Nothing is answered.
    } else if (fault == UsbBoardFault::HangUp && is_transfer(opcode)) {
        send(Frame(reply->begin(), reply->begin() + static_cast<std::ptrdiff_t>(reply->size() / 2)));
        stop_ = true;
        close_device();
    } else {
        send(apply_fault(fault, opcode, std::move(*reply)));
    }
    // Logged once answered, however badly: the pager holds the bytes either
    // way, and the fault named in the line says whether the board was sound.
    if (stored_write)
        log_write(fault);
}

void UsbBoardSim::log_write(UsbBoardFault fault) {
    if (!frame_log_)
        return;
    const std::lock_guard lock(mutex_);
    frame_log_->wrote(usb_board_fault_name(fault), pager_.bytes());
}

std::optional<Frame> UsbBoardSim::reply_to(const Frame& request) {
    const std::string_view opcode = opcode_of(request);
    const auto payload = payload_of(request);
    if (opcode == "5R")
        return board_frame("5R", kFirmwareVersion);
    if (opcode == "AS" && payload.size() >= 2) {
        const int address = word_at(payload);
        const auto data = payload.subspan(2);
        {
            const std::lock_guard lock(mutex_);
            for (std::size_t i = 0; i < data.size() && address + static_cast<int>(i) < kImageSize; ++i)
                pager_[address + static_cast<int>(i)] = data[i];
        }
        pause_ms(programming_ms_);
        return write_ack();
    }
    if (opcode == "AR" && payload.size() >= 3) {
        const int address = word_at(payload);
        std::vector<std::uint8_t> data(payload[2], 0xFF);
        const std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < data.size() && address + static_cast<int>(i) < kImageSize; ++i)
            data[i] = pager_[address + static_cast<int>(i)];
        return board_frame("AR", data);
    }
    return std::nullopt;
}

Frame UsbBoardSim::apply_fault(UsbBoardFault fault, std::string_view opcode, Frame reply) {
    switch (fault) {
    case UsbBoardFault::WrongChecksum:
        reply.back() = static_cast<std::uint8_t>(reply.back() + 1);
        break;
    case UsbBoardFault::WrongPrefix:
        reply[kFrameHeader.size() - 1] = 'N';
        break;
    case UsbBoardFault::ShortReply:
        reply.pop_back();
        break;
    case UsbBoardFault::StrayBytes:
        reply.insert(reply.begin(), kStrayBytes.begin(), kStrayBytes.end());
        break;
    case UsbBoardFault::WrongAck:
        if (opcode == "AS")
            reply = board_frame("AS", kRefusal);
        break;
    case UsbBoardFault::ChangedReadByte:
        if (opcode == "AR" && reply.size() > kFrameOverhead) {
            std::vector<std::uint8_t> data(reply.begin() + kFramePrefixSize, reply.end() - 2);
            data[data.size() / 2] ^= 0x01;
            reply = board_frame("AR", data);
        }
        break;
    case UsbBoardFault::BareReadReply:
        if (opcode == "AR") {
            std::fill(reply.begin(), reply.begin() + kFramePrefixSize, std::uint8_t{0});
            const auto data = std::span(reply).subspan(kFramePrefixSize, reply.size() - kFrameOverhead);
            const std::uint16_t sum = frame_checksum(data);
            reply[reply.size() - 2] = static_cast<std::uint8_t>(sum >> 8);
            reply.back() = static_cast<std::uint8_t>(sum & 0xFF);
        }
        break;
    case UsbBoardFault::None:
    case UsbBoardFault::Silent:
    case UsbBoardFault::HangUp:
        break;
    }
    return reply;
}

void UsbBoardSim::send(const Frame& bytes) {
    if (!baud_timing_) {
        [[maybe_unused]] const ssize_t written = ::write(device_fd_, bytes.data(), bytes.size());
        return;
    }
    for (const std::uint8_t b : bytes) {
        if (stop_ || ::write(device_fd_, &b, 1) != 1)
            return;
        std::this_thread::sleep_for(kByteTime);
    }
}

void UsbBoardSim::pause_ms(int ms) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stop_ && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, kPollMs)));
}

}  // namespace pagerprog
