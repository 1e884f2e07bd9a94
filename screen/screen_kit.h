// The text screen kit: frames with centred titles, the status frame with
// its message line and progress bar, the footer line, menu colours, and the
// error, yes/no and line-input prompts.
#pragma once

#include <cstdint>

#include "program/program.h"

constexpr std::uint8_t ATTR_FRAME = 0x1F;        // white on blue
constexpr std::uint8_t ATTR_TITLE = 0x4E;        // yellow on red
constexpr std::uint8_t ATTR_FOOTER = 0x17;       // light grey on blue
constexpr std::uint8_t ATTR_BLANK = 0x10;        // black on blue
constexpr std::uint8_t ATTR_BAR = 0x40;          // black on red
constexpr std::uint8_t ATTR_ERROR = 0x4F;        // white on red
constexpr std::uint8_t ATTR_SELECTED = 0x9E;     // blinking yellow on blue
constexpr std::uint8_t ATTR_UNAVAILABLE = 0x18;  // dark grey on blue

constexpr int BAR_WIDTH = 77;

enum menu_state : std::int16_t { MENU_NORMAL = 0, MENU_SELECTED = 1, MENU_UNAVAILABLE = 2 };

void draw_box(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height, const char* title);
void box_title(std::int16_t x, std::int16_t y, std::int16_t width, const char* title);
void status_box(const char* title);
void status_text(const char* message);
const char* prompt_input(const char* title);
bool ask_yes_no(const char* question);
void error_box(const char* message);
void error_box_hex(const char* message, std::uint16_t value);
void progress_bar(std::int32_t done, std::int32_t total);
void footer_text(const char* text);
void print_at(std::int16_t x, std::int16_t y, const char* text);
void menu_attr(std::int16_t state);

