// Numbers of the data module's messages (CDataModule::GetError): errors count up from 0, warnings
// down from -1. Code names a message through these constants rather than a number of its own.
#pragma once

inline constexpr int kNoError = 0;
inline constexpr int kBaseClassFunction = 6;
inline constexpr int kNoDevice = 7;
inline constexpr int kNotOpened = 8;
inline constexpr int kCommandFailed = 9;
inline constexpr int kNotSupported = 11;
inline constexpr int kNotAnswering = 13;
inline constexpr int kNoChannels = 14;
inline constexpr int kFileWriteError = 15;
inline constexpr int kFileReadError = 16;
inline constexpr int kCommunicationError = 17;
inline constexpr int kInvalidPointCount = 18;
inline constexpr int kArrayTooSmall = 19;
inline constexpr int kInsufficientData = 20;
inline constexpr int kNoDataRecorded = 21;
inline constexpr int kChannelInfo = 22;
inline constexpr int kNoMemory = 23;
inline constexpr int kBufferFileError = 28;
inline constexpr int kDacDownload = 30;
inline constexpr int kSpeedTooLow = 34;
inline constexpr int kInvalidBlock = 36;
inline constexpr int kInvalidChannel = 40;
inline constexpr int kInvalidMark = 41;
inline constexpr int kAppFolder = 43;
inline constexpr int kFolderError = 44;
// A save whose file did not fit on the disk (the file already there is unchanged).
inline constexpr int kDiskFull = 72;
// A recording that cannot start because its buffer files do not fit on the disk.
inline constexpr int kDiskFullRecord = 73;
// A save whose folder cannot be written (a read-only disk, a folder not the user's); the file
// already there is unchanged.
inline constexpr int kFolderNotWritable = 74;
// A save over a file that another program changed since it was opened, which the user chose to
// leave as that program wrote it.
inline constexpr int kChangedElsewhere = 75;

inline constexpr int kWaitingForData = -3;
