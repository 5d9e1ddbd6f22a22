#pragma once

#include <string>

// The per-user folders and the program configuration file "zandor_stn.ini". Nothing is cached:
// each call recomputes its path and creates its folders again.
namespace UserFolders {

// Identifier of the personal documents folder.
constexpr int DocumentsFolder = 5;

// The documents folder (5): $XDG_DOCUMENTS_DIR, else the user-dirs.dirs entry, else
// $HOME/Documents; empty for other identifiers or without a home folder.
std::string specialFolderPath(int identifier);
// Creates the folder and any missing parents; failures are ignored.
void makeFolderQuietly(const std::string& path);
// documents + "/Zandor" ("/Zandor" when there is no documents folder); created.
std::string companyFolder();
// company + "/QN2"; created.
std::string productFolder();
// product + "/data"; created.
std::string dataFolder();
// company + "/zandor_stn.ini"; the file itself is created by its first write.
std::string configFileName();
// Value in section "settings". Throws NumberedError 3270 ("Zandor ini file",
// "Data directory not found") when absent.
std::string getConfigSetting(const std::string& key);
void getConfigIntCheckFound(const std::string& section, const std::string& key, int& value,
                            bool& found);
void writeConfigSetting(const std::string& key, const std::string& text);
void writeConfigText(const std::string& section, const std::string& key, const std::string& text);
// Writes "True" or "False".
void writeConfigFlag(const std::string& section, const std::string& key, bool flag);
bool configSettingTrue(const std::string& section, const std::string& key);
// Proposes the next name for a new data set: "yyyyMMM" + the month's count ("2010Mar001");
// the count is stored. Throws the overflow error when the month's count is 32767.
std::string nextDownloadName();
// The same for a given year and month (1..12).
std::string nextDownloadNameFor(int year, int month);
// Size of an exported JPEG picture: "jpeg-w" at most 2000 wide, height 0 (chosen by the chart);
// 1024 by 768 without the setting.
void jpegExportSize(int& width, int& height);

} // namespace UserFolders
