// Where the status frame's message line starts: the prompts, the messages
// and the progress bar all write there.
#pragma once

constexpr int MESSAGE_COLUMN = 2;
constexpr int MESSAGE_ROW = 23;
