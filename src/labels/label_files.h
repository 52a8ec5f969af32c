#pragma once
// The files the labels and the hand-over sheet are written to, through the
// program's one way of writing outputs: a folder, a FIFO, a device or a file
// that holds something else (a table file named by mistake) is refused.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pagerprog::labels {

enum class OutputKind { Pdf, Png, Svg };

// The reason when `bytes` could not be written to `path` as `kind`.
std::optional<std::string> write_output(const std::string& path, OutputKind kind, std::span<const std::uint8_t> bytes);

// Whether an -o names a folder for one file a label: it ends with a slash.
bool names_folder(const std::string& output);

// "label-003-SN0042.png": the label's place in the run and the pager's
// serial, with only letters, digits, '-', '_' and '.' kept from the serial.
std::string label_file_name(int number, const std::string& serial, OutputKind kind);

// Makes the folder (and those above it); the reason when it cannot.
std::optional<std::string> make_output_folder(const std::string& folder);

}  // namespace pagerprog::labels
