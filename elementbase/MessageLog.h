// The message routine of the readers and of the simulator's error reports,
// with the message log of the batch modes.
//
// While BatchMode is 1..5 no box is shown: the text goes to MessageLog with a
// prefix by its kind and the answer is No. Each line reaches OutputFileName,
// when that is set, as it is logged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Messages.h"

// 0 interactive; 1 a run from the command line; 5 a multi-variant calculation
// or a preliminary analysis while it runs. Every value 1..5 silences the boxes.
extern uint8_t BatchMode;

// The current message log, one line per message. A batch calculation may put
// a list of its own in its place for the time of its runs and put the
// previous one back afterwards; it is never null while the program runs.
extern std::vector<std::string>* MessageLog;

// The file the log is written to (switch /f); empty: none. Every line is
// appended to it and flushed as it is logged; the file starts afresh when the
// name changes or another list takes the log's place.
extern std::string OutputFileName;

// Appends Line to the log as it stands (no prefix, no box) and to the output
// file.
void AddLogLine(const std::string& Line);

// The box of the readers: logged and answered with No (mrNo) in a batch
// mode, shown through the platform's message box otherwise.
int32_t LoggedMessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                         int32_t HelpCtx = 0);

// Input quoted in a message is cut to this many bytes.
constexpr size_t QuotedTextLimit = 300;
// A whole message is never longer than this (a backstop for texts that
// quote input without cutting it).
constexpr size_t MessageLimit = 4000;
// Text cut to at most Limit bytes (at a character boundary) followed by a
// mark that tells how much was left out; Text itself when it is short.
std::string CutQuotedText(const std::string& Text, size_t Limit = QuotedTextLimit);
// Text cut so that it and the same mark together take at most Limit bytes;
// Text itself when it is short.
std::string CutMessageText(const std::string& Text, size_t Limit = MessageLimit);

// True while BatchMode silences the boxes.
bool InBatchMode();
// Lets the platform's message boxes ask for the batch mode (silenced there)
// and hand silently answered boxes to the log. Done at start-up and when
// this unit is loaded.
void InstallMessageLogHooks();

// Completes OutputFileName with the lines of MessageLog not yet in it (one
// line per message; an empty log gives an empty file) when the name is set,
// closes it and empties the log; a later line starts the file afresh. Runs at
// program end on its own unless the program called it already. False when
// the file could not be written.
bool SaveMessageLog();
