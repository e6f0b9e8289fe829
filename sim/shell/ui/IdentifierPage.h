// The inspector's identifier page: the identifier window of the open model
// docked into the page, its edits passed on through the data module, and
// its grid refreshed when the control panel sets identifiers.
#pragma once

class TIdentifierForm;

// Installs IntegrationFormServices.IdentifierPanel and the control panel's
// RefreshIdentifierGrid; the main window installs them while it lives.
void InstallInspectorIdentifiers();
void UninstallInspectorIdentifiers();

// The identifier window docked in the open inspector, or null.
TIdentifierForm* InspectorIdentifierForm();
