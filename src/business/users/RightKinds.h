#pragma once
// The right kinds of rights checks by name.

namespace kalmor {

// Right kinds: 1 read, 2 write, 3 create, 4 delete, 5 any of these four,
// 18 execute and 20 view are the operations on objects; 6 is everything
// (administrators); the named kinds (supervisor 7, manager 8, ...) stand for
// themselves. The numbers are stored in right records: never change them.
inline constexpr int kRightRead = 1;
inline constexpr int kRightWrite = 2;
inline constexpr int kRightCreate = 3;
inline constexpr int kRightDelete = 4;
inline constexpr int kRightAnyOperation = 5;
inline constexpr int kRightAdmin = 6;
inline constexpr int kRightSupervisor = 7;
inline constexpr int kRightManager = 8;
inline constexpr int kRightSelfTracking = 9;
inline constexpr int kRightFolderLinksAdmin = 10;
inline constexpr int kRightFolderLinksUser = 11;
inline constexpr int kRightAddressAdmin = 12;
inline constexpr int kRightAddressUser = 13;
inline constexpr int kRightBenchmarking = 14;
inline constexpr int kRightTreeView = 15;
inline constexpr int kRightSystemProperties = 16;
inline constexpr int kRightTrackingController = 17;
inline constexpr int kRightExecute = 18;
inline constexpr int kRightBook = 19;
inline constexpr int kRightView = 20;
inline constexpr int kRightBookCreditor = 21;
inline constexpr int kRightBenchmarkingNoUsers = 22;
inline constexpr int kRightTeamLeader = 23;
inline constexpr int kRightExport = 24;

}  // namespace kalmor
