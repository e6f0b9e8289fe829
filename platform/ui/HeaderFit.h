// Column titles that read whole: a column narrower than its title widens to
// it (Qt gives every column the same default width, whatever its title).
#pragma once

class QHeaderView;

// Widens each visible section of Header that is narrower than its title.
void FitSectionsToTitles(QHeaderView* Header);
