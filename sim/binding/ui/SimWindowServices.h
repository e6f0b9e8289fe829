// The open model behind the run's windows: the services of the inspector and
// of the pause window, the two pause windows as the run's hooks, and the
// receiver of the inspector's run requests, which stands in for the
// simulator's main window.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>

// Fills IntegrationFormServices and PauseFormServices from the open model
// and installs the pause window and the replay's pause window.
void InstallSimWindowServices();

// Handles the inspector's requests (TRunRequestEvent): 0 closes the
// inspector, runs the model (mode 0) and opens the inspector again; 5 runs
// the output point at t = 0 (mode 2) and posts 6 back to the inspector; 3
// closes the inspector.
class TSimRunRequests : public QObject {
 public:
  explicit TSimRunRequests(QObject* Parent = nullptr);
  ~TSimRunRequests() override;
  // The run code of the last run started by a request.
  int32_t LastRunCode = 0;
  int32_t RunsStarted = 0;
  // Opens the inspector (a new one after a full run).
  std::function<void()> OpenInspector;

 protected:
  bool event(QEvent* Event) override;
};
