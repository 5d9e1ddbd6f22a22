#pragma once

// Numbers of the recorder's settings (RecorderSettingsPages::settingValue) and of its two ordered
// series (nthOrderedSettingValue).
namespace RecorderSetting {

enum : long {
    SerialNumber = 512,
    ATRIG = 513,
    Measurement = 514,
    BP = 515,
    DAC = 516,
    DACLO = 517,
    ADCHi = 518,
    PreTrigTimeCode = 519, // percent before the trigger: 100, 75, 50, 25
    PreTriggerPts = 520,
    PreTrigCode = 521, // the raw code 0..3
    SampleSpeedInHz = 522,
    Make = 523, // -1 break, 0 make
    TLRW = 524,
    TLPct = 525,
    CD = 526,
    CM = 527,
    CY = 528,
    CalibNr = 529,
    VSinit = 530,
    RSRF = 531,
    VF = 532,
    VTF = 533,
    KVS = 534,
    RP = 535,
    KVT = 536,
    Identity1 = 537,
    Identity2 = 538,
    Identity3 = 539,
    TrigSel = 540,
    SDR = 541,
    TriggerBit2 = 542,
    TriggerBit3 = 543,
    OFL = 544,
    ExtTrigCode = 545,

    VSSeries = 612,
    VTSeries = 613,
};

} // namespace RecorderSetting
