// The message routine of the readers and of the simulator's error reports,
// with the message log of the batch modes.
//
// While BatchMode is 1..5 no box is shown: the text goes to MessageLog with a
// prefix by its kind and the answer is No. At program end the log is written
// to OutputFileName when that is set.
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

// The file the log is written to at program end (switch /f); empty: none.
extern std::string OutputFileName;

// The box of the readers: logged and answered with No (mrNo) in a batch
// mode, shown through the platform's message box otherwise.
int32_t LoggedMessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                         int32_t HelpCtx = 0);

// True while BatchMode silences the boxes.
bool InBatchMode();
// Lets the platform's message boxes ask for the batch mode (silenced there)
// and hand silently answered boxes to the log. Done at start-up and when
// this unit is loaded.
void InstallMessageLogHooks();

// Writes MessageLog to OutputFileName (one line per message, replacing the
// file) when the name is set, then empties the log. Runs at program end on
// its own unless the program called it already. False when the file could
// not be written.
bool SaveMessageLog();
