// The program's own open, save and folder dialogs: a framework dialog with the favourite
// folders beside a file viewer. Tests may answer them instead (the set...answer seams).
#pragma once

#include "platform/gfx/bitmap.h"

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

// The folder shown when the user accepted; folder is in/out.
bool selectfolderdialog(tvirtualcontrol* anchor, bool listfiles, const std::string& commonfolder, std::string& folder,
                        const std::string& leaveout, bool mustexist);
// An existing folder, with its files listed; folder is in/out.
bool askfolder(tvirtualcontrol* anchor, std::string& folder);
// The favourite folders as a page of links, answering the chosen one; folder is in/out.
bool choosefavfolder(tvirtualcontrol* anchor, std::string& folder);

// The open dialog with a system filter text ("name|masks|name|masks|..."), the entry of the
// 1-based filter index selected, starting in the initial folder's folder part (or the path's
// when none is given). True when a file was chosen; path is then that file under its real name.
// A name without an extension takes the entry's single extension (else the default one) when
// such a file exists, lower case tried before upper. The ex form answers the entry chosen.
bool systemopendialog(const std::string& defaultext, const std::string& filter, std::string& path, int filterindex,
                      const std::string& initialfolder);
bool systemopendialogex(const std::string& defaultext, const std::string& filter, std::string& path, int& filterindex,
                        const std::string& initialfolder);

// A picture file of a format the image services read, starting at path, with the pictures
// folder as the common folder and the format chosen last time preselected; path is in/out.
// With a bitmap the chosen file is loaded into it; a failed load is shown and answers false.
bool openpicturedialog(tvirtualcontrol* anchor, plat::bitmap* bitmap, std::string& path);
// The same with another common folder.
bool openpicturedialogin(tvirtualcontrol* anchor, plat::bitmap* bitmap, const std::string& commonfolder,
                         std::string& path);
// An icon file from the cursor folder, loaded into the bitmap when one is given; path is in/out.
bool openicondialog(tvirtualcontrol* anchor, plat::bitmap* bitmap, std::string& path);

// A cursor file (ico, cur, ani) from the cursor folder; path is in/out.
bool opencursordialog(tvirtualcontrol* anchor, std::string& path);
// A music file from the music folder, the entry holding the path's extension preselected.
bool openmusicdialog(tvirtualcontrol* anchor, std::string& path);

// Asks for a file name and saves the source's picture (the clipboard, an animated picture, an
// enhanced or plain bitmap), or without a source the image data, in the format of the chosen
// extension; "aan" packs a movie. True unless an error was shown (a cancel is true too); saved
// tells whether a file was written. path is in/out.
bool saveimageas(tvirtualcontrol* anchor, const timagesource& source, bool& saved, std::string& path,
                 const std::string& data);
// Loads a picture file and saves it under a chosen name and format; failures on an error page.
bool saveimagefileas(tvirtualcontrol* anchor, const std::string& source, std::string& path);

// The open-address dialog (turldlg::run): the address in/out, the fetched text, the wait flag,
// the status code (904 until something was fetched) and line; true for status 200.
bool openurldialog(std::string& address, std::string& content, int waitflag, int& code, std::string& status);

// Tests answer the dialogs with this (save is true for the save dialog); an empty function
// restores the cancel.
void setfiledialoganswer(std::function<bool(bool save, const std::string& formats, std::string& path)> answer);
// The same for the folder question (favourite is true for the favourite chooser).
void setfolderdialoganswer(std::function<bool(bool favourite, std::string& folder)> answer);

} // namespace tolvex
