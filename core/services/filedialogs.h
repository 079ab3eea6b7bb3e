// The program's own open, save and folder dialogs: a framework dialog with the favourite
// folders beside a file viewer. Tests may answer them instead (the set...answer seams).
#pragma once

#include <functional>
#include <string>

namespace tolvex {

class tvirtualcontrol;
struct timagesource;

// The format list holds one "name (ext;ext)" line per entry; path and the selected entry are
// in/out. True when the user accepted a file.
bool opendialog(tvirtualcontrol* anchor, const std::string& formats, const std::string& commonfolder, std::string& path,
                std::string& entry, const std::string& leaveout);
// The file to write; with confirmreplace the user is asked before an existing file is replaced.
bool saveasdialog(tvirtualcontrol* anchor, const std::string& formats, bool confirmreplace,
                  const std::string& commonfolder, std::string& path, std::string& entry, const std::string& leaveout);
// saveasdialog, always asking before an existing file is replaced.
bool savefiledialog(tvirtualcontrol* anchor, const std::string& formats, const std::string& commonfolder,
                    std::string& path, std::string& entry, const std::string& leaveout);

// Asks for a file name and saves the source's picture, or without a source the image data;
// true unless an error was shown, saved tells whether a file was written; path is in/out.
// Least behaviour for now (nothing is asked or written) until the save dialogs are built.
bool saveimageas(tvirtualcontrol* anchor, const timagesource& source, bool& saved, std::string& path,
                 const std::string& data);

// The folder shown when the user accepted; folder is in/out.
bool selectfolderdialog(tvirtualcontrol* anchor, bool listfiles, const std::string& commonfolder, std::string& folder,
                        const std::string& leaveout, bool mustexist);
// An existing folder, with its files listed; folder is in/out.
bool askfolder(tvirtualcontrol* anchor, std::string& folder);
// The favourite folders as a page of links, answering the chosen one; folder is in/out.
bool choosefavfolder(tvirtualcontrol* anchor, std::string& folder);

// The open dialog with a system filter text ("name|masks|name|masks|..."), the entry of the
// 1-based filter index selected, starting in the initial folder's folder part (or the path's
// when none is given). True when a file was chosen; path is then that file, as it was chosen.
bool systemopendialog(const std::string& defaultext, const std::string& filter, std::string& path, int filterindex,
                      const std::string& initialfolder);

// A picture file of a format the image services read, starting at path, with the pictures
// folder as the common folder and the format chosen last time preselected; path is in/out.
bool openpicturedialog(tvirtualcontrol* anchor, std::string& path);

// A cursor file (ico, cur, ani) from the cursor folder; path is in/out.
bool opencursordialog(tvirtualcontrol* anchor, std::string& path);

// Tests answer the dialogs with this (save is true for the save dialog); an empty function
// restores the cancel.
void setfiledialoganswer(std::function<bool(bool save, const std::string& formats, std::string& path)> answer);
// The same for the folder question (favourite is true for the favourite chooser).
void setfolderdialoganswer(std::function<bool(bool favourite, std::string& folder)> answer);

} // namespace tolvex
