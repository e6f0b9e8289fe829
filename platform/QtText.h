// UTF-8 text of the core as Qt's text, for the code that talks to Qt.
#pragma once

#include <QString>

#include <string>

inline QString Q(const std::string& S) { return QString::fromStdString(S); }
inline QString Q(const char* Utf8) { return QString::fromUtf8(Utf8); }
// A Russian text of the program's own, written in the source as UTF-8.
inline QString U(const char* Text) { return QString::fromUtf8(Text); }
inline std::string S(const QString& Q) { return Q.toStdString(); }
