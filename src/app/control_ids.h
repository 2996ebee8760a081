#pragma once

// The main window's controls by number: the layout places each by it, and
// the tests find each by it.
enum ControlId : int {
    kIdStatic = -1,
    kIdExit = 1,
    kIdMoviePath = 1000,
    kIdOutDir = 1001,
    kIdStart = 1002,
    kIdInterval = 1003,
    kIdBar = 1004,
    kIdStop = 1005,
    kIdOpenOutDir = 1006,
    kIdBrowseMovie = 1007,
    kIdView = 1009,
    kIdBrowseOutDir = 1010,
    kIdSkipPlayback = 1012,
    kIdStepBackInterval = 1013,
    kIdStepBack = 1014,
    kIdStepForward = 1015,
    kIdStepForwardInterval = 1016,
    kIdExportOne = 1017,
    kIdAbout = 1019,
    kIdGoTo = 1020,
    kIdGoToLabel = 1021,
};
