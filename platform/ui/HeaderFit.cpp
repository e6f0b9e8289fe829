/*
 * Sections already wide enough keep their width, so a wider column stays as set; a null Header
 * does nothing.
 */
#include "platform/ui/HeaderFit.h"

#include <QHeaderView>
#include <algorithm>

void FitSectionsToTitles(QHeaderView* Header) {
  if (!Header) return;
  for (int I = 0; I < Header->count(); ++I) {
    if (Header->isSectionHidden(I)) continue;
    const int Need = Header->sectionSizeHint(I);
    if (Header->sectionSize(I) < Need) Header->resizeSection(I, std::max(Need, 0));
  }
}
