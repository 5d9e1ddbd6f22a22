#pragma once

// The sources of the error triple, as users read them beside the number. Each text is named
// once here; keep the texts exactly as they are.
namespace ErrorSource {

constexpr const char* SetFile = "Set File Object";
constexpr const char* MapFile = "Map File";
constexpr const char* DataSet = "Data Set";
constexpr const char* Graph = "Graph Object";
constexpr const char* LookupTable = "Lookup Table";
constexpr const char* VodRegions = "VOD Regions";
constexpr const char* RawFileSettings = "Raw File Settings";
constexpr const char* RawDataOrder = "Raw Data Order";
constexpr const char* TestDataModel = "Test Data Model";
constexpr const char* SettingsValues = "iniFunctions";
constexpr const char* UserFolders = "Zandor ini file";
constexpr const char* FileSnapshot = "File Snapshot";
constexpr const char* RemovedPoints = "Removed Points";
constexpr const char* MovedPoints = "Moved Points";
constexpr const char* DataExport = "Data Export";
constexpr const char* ExportFile = "Export File";
constexpr const char* ExportWorkbook = "Excel Workbook";
constexpr const char* RecorderSimulator = "Recorder Simulator";
// The device connection and the USB control, as the control plugin names them.
constexpr const char* DeviceConnection = "USBforQN2";
constexpr const char* UsbControl = "QuenloII_USB";
// The windowed program itself.
constexpr const char* Program = "QN2Analyze";

} // namespace ErrorSource
