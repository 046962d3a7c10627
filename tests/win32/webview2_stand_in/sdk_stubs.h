// Made by make_stubs.py from the WebView2 SDK's WebView2.h (1.0.2903.40); do not edit.
#pragma once

#include <WebView2.h>

__CRT_UUID_DECL(ICoreWebView2, 0x76eceacb, 0x0462, 0x4d94, 0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e)
__CRT_UUID_DECL(ICoreWebView2ContainsFullScreenElementChangedEventHandler, 0xe45d98b1, 0xafef, 0x45be, 0x8b, 0xaf, 0x6c,
                0x77, 0x28, 0x86, 0x7f, 0x73)
__CRT_UUID_DECL(ICoreWebView2ContentLoadingEventHandler, 0x364471e7, 0xf2be, 0x4910, 0xbd, 0xba, 0xd7, 0x20, 0x77, 0xd5,
                0x1c, 0x4b)
__CRT_UUID_DECL(ICoreWebView2DocumentTitleChangedEventHandler, 0xf5f2b923, 0x953e, 0x4042, 0x9f, 0x95, 0xf3, 0xa1, 0x18,
                0xe1, 0xaf, 0xd4)
__CRT_UUID_DECL(ICoreWebView2HistoryChangedEventHandler, 0xc79a420c, 0xefd9, 0x4058, 0x92, 0x95, 0x3e, 0x8b, 0x4b, 0xca,
                0xb6, 0x45)
__CRT_UUID_DECL(ICoreWebView2NavigationCompletedEventHandler, 0xd33a35bf, 0x1c49, 0x4f98, 0x93, 0xab, 0x00, 0x6e, 0x05,
                0x33, 0xfe, 0x1c)
__CRT_UUID_DECL(ICoreWebView2NavigationStartingEventHandler, 0x9adbe429, 0xf36d, 0x432b, 0x9d, 0xdc, 0xf8, 0x88, 0x1f,
                0xbd, 0x76, 0xe3)
__CRT_UUID_DECL(ICoreWebView2NewWindowRequestedEventHandler, 0xd4c185fe, 0xc81c, 0x4989, 0x97, 0xaf, 0x2d, 0x3f, 0xa7,
                0xab, 0x56, 0x51)
__CRT_UUID_DECL(ICoreWebView2PermissionRequestedEventHandler, 0x15e1c6a3, 0xc72a, 0x4df3, 0x91, 0xd7, 0xd0, 0x97, 0xfb,
                0xec, 0x6b, 0xfd)
__CRT_UUID_DECL(ICoreWebView2ProcessFailedEventHandler, 0x79e0aea4, 0x990b, 0x42d9, 0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b,
                0xc7, 0xf1)
__CRT_UUID_DECL(ICoreWebView2ScriptDialogOpeningEventHandler, 0xef381bf9, 0xafa8, 0x4e37, 0x91, 0xc4, 0x8a, 0xc4, 0x85,
                0x24, 0xbd, 0xfb)
__CRT_UUID_DECL(ICoreWebView2SourceChangedEventHandler, 0x3c067f9f, 0x5388, 0x4772, 0x8b, 0x48, 0x79, 0xf7, 0xef, 0x1a,
                0xb3, 0x7c)
__CRT_UUID_DECL(ICoreWebView2WebMessageReceivedEventHandler, 0x57213f19, 0x00e6, 0x49fa, 0x8e, 0x07, 0x89, 0x8e, 0xa0,
                0x1e, 0xcb, 0xd2)
__CRT_UUID_DECL(ICoreWebView2WebResourceRequestedEventHandler, 0xab00b74c, 0x15f1, 0x4646, 0x80, 0xe8, 0xe7, 0x63, 0x41,
                0xd2, 0x5d, 0x71)
__CRT_UUID_DECL(ICoreWebView2WindowCloseRequestedEventHandler, 0x5c19e9e0, 0x092f, 0x486b, 0xaf, 0xfa, 0xca, 0x82, 0x31,
                0x91, 0x30, 0x39)
__CRT_UUID_DECL(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, 0xb99369f3, 0x9b11, 0x47b5, 0xbc,
                0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17)
__CRT_UUID_DECL(ICoreWebView2ExecuteScriptCompletedHandler, 0x49511172, 0xcc67, 0x4bca, 0x99, 0x23, 0x13, 0x71, 0x12,
                0xf4, 0xc4, 0xcc)
__CRT_UUID_DECL(ICoreWebView2CapturePreviewCompletedHandler, 0x697e05e9, 0x3d8f, 0x45fa, 0x96, 0xf4, 0x8f, 0xfe, 0x1e,
                0xde, 0xda, 0xf5)
__CRT_UUID_DECL(ICoreWebView2CallDevToolsProtocolMethodCompletedHandler, 0x5c4889f0, 0x5ef6, 0x4c5a, 0x95, 0x2c, 0xd8,
                0xf1, 0xb9, 0x2d, 0x05, 0x74)
__CRT_UUID_DECL(ICoreWebView2_2, 0x9e8f0cf8, 0xe670, 0x4b5e, 0xb2, 0xbc, 0x73, 0xe0, 0x61, 0xe3, 0x18, 0x4c)
__CRT_UUID_DECL(ICoreWebView2DOMContentLoadedEventHandler, 0x4bac7e9c, 0x199e, 0x49ed, 0x87, 0xed, 0x24, 0x93, 0x03,
                0xac, 0xf0, 0x19)
__CRT_UUID_DECL(ICoreWebView2WebResourceResponseReceivedEventHandler, 0x7de9898a, 0x24f5, 0x40c3, 0xa2, 0xde, 0xd4,
                0xf4, 0x58, 0xe6, 0x98, 0x28)
__CRT_UUID_DECL(ICoreWebView2_3, 0xa0d6df20, 0x3b92, 0x416d, 0xaa, 0x0c, 0x43, 0x7a, 0x9c, 0x72, 0x78, 0x57)
__CRT_UUID_DECL(ICoreWebView2TrySuspendCompletedHandler, 0x00f206a7, 0x9d17, 0x4605, 0x91, 0xf6, 0x4e, 0x8e, 0x4d, 0xe1,
                0x92, 0xe3)
__CRT_UUID_DECL(ICoreWebView2_4, 0x20d02d59, 0x6df2, 0x42dc, 0xbd, 0x06, 0xf9, 0x8a, 0x69, 0x4b, 0x13, 0x02)
__CRT_UUID_DECL(ICoreWebView2DownloadStartingEventHandler, 0xefedc989, 0xc396, 0x41ca, 0x83, 0xf7, 0x07, 0xf8, 0x45,
                0xa5, 0x57, 0x24)
__CRT_UUID_DECL(ICoreWebView2FrameCreatedEventHandler, 0x38059770, 0x9baa, 0x11eb, 0xa8, 0xb3, 0x02, 0x42, 0xac, 0x13,
                0x00, 0x03)
__CRT_UUID_DECL(ICoreWebView2_5, 0xbedb11b8, 0xd63c, 0x11eb, 0xb8, 0xbc, 0x02, 0x42, 0xac, 0x13, 0x00, 0x03)
__CRT_UUID_DECL(ICoreWebView2ClientCertificateRequestedEventHandler, 0xd7175ba2, 0xbcc3, 0x11eb, 0x85, 0x29, 0x02, 0x42,
                0xac, 0x13, 0x00, 0x03)
__CRT_UUID_DECL(ICoreWebView2_6, 0x499aadac, 0xd92c, 0x4589, 0x8a, 0x75, 0x11, 0x1b, 0xfc, 0x16, 0x77, 0x95)
__CRT_UUID_DECL(ICoreWebView2_7, 0x79c24d83, 0x09a3, 0x45ae, 0x94, 0x18, 0x48, 0x7f, 0x32, 0xa5, 0x87, 0x40)
__CRT_UUID_DECL(ICoreWebView2PrintToPdfCompletedHandler, 0xccf1ef04, 0xfd8e, 0x4d5f, 0xb2, 0xde, 0x09, 0x83, 0xe4, 0x1b,
                0x8c, 0x36)
__CRT_UUID_DECL(ICoreWebView2_8, 0xe9632730, 0x6e1e, 0x43ab, 0xb7, 0xb8, 0x7b, 0x2c, 0x9e, 0x62, 0xe0, 0x94)
__CRT_UUID_DECL(ICoreWebView2IsDocumentPlayingAudioChangedEventHandler, 0x5def109a, 0x2f4b, 0x49fa, 0xb7, 0xf6, 0x11,
                0xc3, 0x9e, 0x51, 0x33, 0x28)
__CRT_UUID_DECL(ICoreWebView2IsMutedChangedEventHandler, 0x57d90347, 0xcd0e, 0x4952, 0xa4, 0xa2, 0x74, 0x83, 0xa2, 0x75,
                0x6f, 0x08)
__CRT_UUID_DECL(ICoreWebView2_9, 0x4d7b2eab, 0x9fdc, 0x468d, 0xb9, 0x98, 0xa9, 0x26, 0x0b, 0x5e, 0xd6, 0x51)
__CRT_UUID_DECL(ICoreWebView2IsDefaultDownloadDialogOpenChangedEventHandler, 0x3117da26, 0xae13, 0x438d, 0xbd, 0x46,
                0xed, 0xbe, 0xb2, 0xc4, 0xce, 0x81)
__CRT_UUID_DECL(ICoreWebView2_10, 0xb1690564, 0x6f5a, 0x4983, 0x8e, 0x48, 0x31, 0xd1, 0x14, 0x3f, 0xec, 0xdb)
__CRT_UUID_DECL(ICoreWebView2BasicAuthenticationRequestedEventHandler, 0x58b4d6c2, 0x18d4, 0x497e, 0xb3, 0x9b, 0x9a,
                0x96, 0x53, 0x3f, 0xa2, 0x78)
__CRT_UUID_DECL(ICoreWebView2_11, 0x0be78e56, 0xc193, 0x4051, 0xb9, 0x43, 0x23, 0xb4, 0x60, 0xc0, 0x8b, 0xdb)
__CRT_UUID_DECL(ICoreWebView2ContextMenuRequestedEventHandler, 0x04d3fe1d, 0xab87, 0x42fb, 0xa8, 0x98, 0xda, 0x24, 0x1d,
                0x35, 0xb6, 0x3c)
__CRT_UUID_DECL(ICoreWebView2_12, 0x35d69927, 0xbcfa, 0x4566, 0x93, 0x49, 0x6b, 0x3e, 0x0d, 0x15, 0x4c, 0xac)
__CRT_UUID_DECL(ICoreWebView2StatusBarTextChangedEventHandler, 0xa5e3b0d0, 0x10df, 0x4156, 0xbf, 0xad, 0x3b, 0x43, 0x86,
                0x7a, 0xca, 0xc6)
__CRT_UUID_DECL(ICoreWebView2_13, 0xf75f09a8, 0x667e, 0x4983, 0x88, 0xd6, 0xc8, 0x77, 0x3f, 0x31, 0x5e, 0x84)
__CRT_UUID_DECL(ICoreWebView2_14, 0x6daa4f10, 0x4a90, 0x4753, 0x88, 0x98, 0x77, 0xc5, 0xdf, 0x53, 0x41, 0x65)
__CRT_UUID_DECL(ICoreWebView2ServerCertificateErrorDetectedEventHandler, 0x969b3a26, 0xd85e, 0x4795, 0x81, 0x99, 0xfe,
                0xf5, 0x73, 0x44, 0xda, 0x22)
__CRT_UUID_DECL(ICoreWebView2ClearServerCertificateErrorActionsCompletedHandler, 0x3b40aac6, 0xacfe, 0x4ffd, 0x82, 0x11,
                0xf6, 0x07, 0xb9, 0x6e, 0x2d, 0x5b)
__CRT_UUID_DECL(ICoreWebView2_15, 0x517b2d1d, 0x7dae, 0x4a66, 0xa4, 0xf4, 0x10, 0x35, 0x2f, 0xfb, 0x95, 0x18)
__CRT_UUID_DECL(ICoreWebView2FaviconChangedEventHandler, 0x2913da94, 0x833d, 0x4de0, 0x8d, 0xca, 0x90, 0x0f, 0xc5, 0x24,
                0xa1, 0xa4)
__CRT_UUID_DECL(ICoreWebView2GetFaviconCompletedHandler, 0xa2508329, 0x7da8, 0x49d7, 0x8c, 0x05, 0xfa, 0x12, 0x5e, 0x4a,
                0xee, 0x8d)
__CRT_UUID_DECL(ICoreWebView2_16, 0x0eb34dc9, 0x9f91, 0x41e1, 0x86, 0x39, 0x95, 0xcd, 0x59, 0x43, 0x90, 0x6b)
__CRT_UUID_DECL(ICoreWebView2PrintCompletedHandler, 0x8fd80075, 0xed08, 0x42db, 0x85, 0x70, 0xf5, 0xd1, 0x49, 0x77,
                0x46, 0x1e)
__CRT_UUID_DECL(ICoreWebView2PrintToPdfStreamCompletedHandler, 0x4c9f8229, 0x8f93, 0x444f, 0xa7, 0x11, 0x2c, 0x0d, 0xfd,
                0x63, 0x59, 0xd5)
__CRT_UUID_DECL(ICoreWebView2_17, 0x702e75d4, 0xfd44, 0x434d, 0x9d, 0x70, 0x1a, 0x68, 0xa6, 0xb1, 0x19, 0x2a)
__CRT_UUID_DECL(ICoreWebView2_18, 0x7a626017, 0x28be, 0x49b2, 0xb8, 0x65, 0x3b, 0xa2, 0xb3, 0x52, 0x2d, 0x90)
__CRT_UUID_DECL(ICoreWebView2LaunchingExternalUriSchemeEventHandler, 0x74f712e0, 0x8165, 0x43a9, 0xa1, 0x3f, 0x0c, 0xce,
                0x59, 0x7e, 0x75, 0xdf)
__CRT_UUID_DECL(ICoreWebView2_19, 0x6921f954, 0x79b0, 0x437f, 0xa9, 0x97, 0xc8, 0x58, 0x11, 0x89, 0x7c, 0x68)
__CRT_UUID_DECL(ICoreWebView2_20, 0xb4bc1926, 0x7305, 0x11ee, 0xb9, 0x62, 0x02, 0x42, 0xac, 0x12, 0x00, 0x02)
__CRT_UUID_DECL(ICoreWebView2_21, 0xc4980dea, 0x587b, 0x43b9, 0x81, 0x43, 0x3e, 0xf3, 0xbf, 0x55, 0x2d, 0x95)
__CRT_UUID_DECL(ICoreWebView2ExecuteScriptWithResultCompletedHandler, 0x1bb5317b, 0x8238, 0x4c67, 0xa7, 0xff, 0xba,
                0xf6, 0x55, 0x8f, 0x28, 0x9d)
__CRT_UUID_DECL(ICoreWebView2_22, 0xdb75dfc7, 0xa857, 0x4632, 0xa3, 0x98, 0x69, 0x69, 0xdd, 0xe2, 0x6c, 0x0a)
__CRT_UUID_DECL(ICoreWebView2_23, 0x508f0db5, 0x90c4, 0x5872, 0x90, 0xa7, 0x26, 0x7a, 0x91, 0x37, 0x75, 0x02)
__CRT_UUID_DECL(ICoreWebView2_24, 0x39a7ad55, 0x4287, 0x5cc1, 0x88, 0xa1, 0xc6, 0xf4, 0x58, 0x59, 0x38, 0x24)
__CRT_UUID_DECL(ICoreWebView2NotificationReceivedEventHandler, 0x89c5d598, 0x8788, 0x423b, 0xbe, 0x97, 0xe6, 0xe0, 0x1c,
                0x0f, 0x9e, 0xe3)
__CRT_UUID_DECL(ICoreWebView2_25, 0xb5a86092, 0xdf50, 0x5b4f, 0xa1, 0x7b, 0x6c, 0x8f, 0x8b, 0x40, 0xb7, 0x71)
__CRT_UUID_DECL(ICoreWebView2SaveAsUIShowingEventHandler, 0x6baa177e, 0x3a2e, 0x5ccf, 0x9a, 0x13, 0xfa, 0xd6, 0x76,
                0xcd, 0x05, 0x22)
__CRT_UUID_DECL(ICoreWebView2ShowSaveAsUICompletedHandler, 0xe24b07e3, 0x8169, 0x5c34, 0x99, 0x4a, 0x7f, 0x64, 0x78,
                0x94, 0x6a, 0x3c)
__CRT_UUID_DECL(ICoreWebView2_26, 0x806268b8, 0xf897, 0x5685, 0x88, 0xe5, 0xc4, 0x5f, 0xca, 0x0b, 0x1a, 0x48)
__CRT_UUID_DECL(ICoreWebView2SaveFileSecurityCheckStartingEventHandler, 0x7899576c, 0x19e3, 0x57c8, 0xb7, 0xd1, 0x55,
                0x80, 0x82, 0x92, 0xde, 0x57)
__CRT_UUID_DECL(ICoreWebView2_27, 0x00fbe33b, 0x8c07, 0x517c, 0xaa, 0x23, 0x0d, 0xdd, 0x4b, 0x5f, 0x6f, 0xa0)
__CRT_UUID_DECL(ICoreWebView2ScreenCaptureStartingEventHandler, 0xe24ff05a, 0x1db5, 0x59d9, 0x89, 0xf3, 0x3c, 0x86,
                0x42, 0x68, 0xdb, 0x4a)
__CRT_UUID_DECL(ICoreWebView2AcceleratorKeyPressedEventArgs, 0x9f760f8a, 0xfb79, 0x42be, 0x99, 0x90, 0x7b, 0x56, 0x90,
                0x0f, 0xa9, 0xc7)
__CRT_UUID_DECL(ICoreWebView2AcceleratorKeyPressedEventArgs2, 0x03b2c8c8, 0x7799, 0x4e34, 0xbd, 0x66, 0xed, 0x26, 0xaa,
                0x85, 0xf2, 0xbf)
__CRT_UUID_DECL(ICoreWebView2BasicAuthenticationRequestedEventArgs, 0xef05516f, 0xd897, 0x4f9e, 0xb6, 0x72, 0xd8, 0xe2,
                0x30, 0x7a, 0x3f, 0xb0)
__CRT_UUID_DECL(ICoreWebView2BasicAuthenticationResponse, 0x07023f7d, 0x2d77, 0x4d67, 0x90, 0x40, 0x6e, 0x7d, 0x42,
                0x8c, 0x6a, 0x40)
__CRT_UUID_DECL(ICoreWebView2BrowserExtension, 0x7ef7ffa0, 0xfac5, 0x462c, 0xb1, 0x89, 0x3d, 0x9e, 0xdb, 0xe5, 0x75,
                0xda)
__CRT_UUID_DECL(ICoreWebView2BrowserExtensionRemoveCompletedHandler, 0x8e41909a, 0x9b18, 0x4bb1, 0x8c, 0xdf, 0x93, 0x0f,
                0x46, 0x7a, 0x50, 0xbe)
__CRT_UUID_DECL(ICoreWebView2BrowserExtensionEnableCompletedHandler, 0x30c186ce, 0x7fad, 0x421f, 0xa3, 0xbc, 0xa8, 0xea,
                0xf0, 0x71, 0xdd, 0xb8)
__CRT_UUID_DECL(ICoreWebView2BrowserProcessExitedEventArgs, 0x1f00663f, 0xaf8c, 0x4782, 0x9c, 0xdd, 0xdd, 0x01, 0xc5,
                0x2e, 0x34, 0xcb)
__CRT_UUID_DECL(ICoreWebView2Certificate, 0xc5fb2fce, 0x1cac, 0x4aee, 0x9c, 0x79, 0x5e, 0xd0, 0x36, 0x2e, 0xaa, 0xe0)
__CRT_UUID_DECL(ICoreWebView2ClientCertificate, 0xe7188076, 0xbcc3, 0x11eb, 0x85, 0x29, 0x02, 0x42, 0xac, 0x13, 0x00,
                0x03)
__CRT_UUID_DECL(ICoreWebView2ClientCertificateRequestedEventArgs, 0xbc59db28, 0xbcc3, 0x11eb, 0x85, 0x29, 0x02, 0x42,
                0xac, 0x13, 0x00, 0x03)
__CRT_UUID_DECL(ICoreWebView2StringCollection, 0xf41f3f8a, 0xbcc3, 0x11eb, 0x85, 0x29, 0x02, 0x42, 0xac, 0x13, 0x00,
                0x03)
__CRT_UUID_DECL(ICoreWebView2ClientCertificateCollection, 0xef5674d2, 0xbcc3, 0x11eb, 0x85, 0x29, 0x02, 0x42, 0xac,
                0x13, 0x00, 0x03)
__CRT_UUID_DECL(ICoreWebView2CompositionController, 0x3df9b733, 0xb9ae, 0x4a15, 0x86, 0xb4, 0xeb, 0x9e, 0xe9, 0x82,
                0x64, 0x69)
__CRT_UUID_DECL(ICoreWebView2CursorChangedEventHandler, 0x9da43ccc, 0x26e1, 0x4dad, 0xb5, 0x6c, 0xd8, 0x96, 0x1c, 0x94,
                0xc5, 0x71)
__CRT_UUID_DECL(ICoreWebView2CompositionController2, 0x0b6a3d24, 0x49cb, 0x4806, 0xba, 0x20, 0xb5, 0xe0, 0x73, 0x4a,
                0x7b, 0x26)
__CRT_UUID_DECL(ICoreWebView2CompositionController3, 0x9570570e, 0x4d76, 0x4361, 0x9e, 0xe1, 0xf0, 0x4d, 0x0d, 0xbd,
                0xfb, 0x1e)
__CRT_UUID_DECL(ICoreWebView2CompositionController4, 0x7c367b9b, 0x3d2b, 0x450f, 0x9e, 0x58, 0xd6, 0x1a, 0x20, 0xf4,
                0x86, 0xaa)
__CRT_UUID_DECL(ICoreWebView2NonClientRegionChangedEventHandler, 0x4a794e66, 0xaa6c, 0x46bd, 0x93, 0xa3, 0x38, 0x21,
                0x96, 0x83, 0x76, 0x80)
__CRT_UUID_DECL(ICoreWebView2RegionRectCollectionView, 0x333353b8, 0x48bf, 0x4449, 0x8f, 0xcc, 0x22, 0x69, 0x7f, 0xaf,
                0x57, 0x53)
__CRT_UUID_DECL(ICoreWebView2ContentLoadingEventArgs, 0x0c8a1275, 0x9b6b, 0x4901, 0x87, 0xad, 0x70, 0xdf, 0x25, 0xba,
                0xfa, 0x6e)
__CRT_UUID_DECL(ICoreWebView2ContextMenuItem, 0x7aed49e3, 0xa93f, 0x497a, 0x81, 0x1c, 0x74, 0x9c, 0x6b, 0x6b, 0x6c,
                0x65)
__CRT_UUID_DECL(ICoreWebView2CustomItemSelectedEventHandler, 0x49e1d0bc, 0xfe9e, 0x4481, 0xb7, 0xc2, 0x32, 0x32, 0x4a,
                0xa2, 0x19, 0x98)
__CRT_UUID_DECL(ICoreWebView2ContextMenuItemCollection, 0xf562a2f5, 0xc415, 0x45cf, 0xb9, 0x09, 0xd4, 0xb7, 0xc1, 0xe2,
                0x76, 0xd3)
__CRT_UUID_DECL(ICoreWebView2ContextMenuRequestedEventArgs, 0xa1d309ee, 0xc03f, 0x11eb, 0x85, 0x29, 0x02, 0x42, 0xac,
                0x13, 0x00, 0x03)
__CRT_UUID_DECL(ICoreWebView2ContextMenuTarget, 0xb8611d99, 0xeed6, 0x4f3f, 0x90, 0x2c, 0xa1, 0x98, 0x50, 0x2a, 0xd4,
                0x72)
__CRT_UUID_DECL(ICoreWebView2Controller, 0x4d00c0d1, 0x9434, 0x4eb6, 0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f)
__CRT_UUID_DECL(ICoreWebView2AcceleratorKeyPressedEventHandler, 0xb29c7e28, 0xfa79, 0x41a8, 0x8e, 0x44, 0x65, 0x81,
                0x1c, 0x76, 0xdc, 0xb2)
__CRT_UUID_DECL(ICoreWebView2FocusChangedEventHandler, 0x05ea24bd, 0x6452, 0x4926, 0x90, 0x14, 0x4b, 0x82, 0xb4, 0x98,
                0x13, 0x5d)
__CRT_UUID_DECL(ICoreWebView2MoveFocusRequestedEventHandler, 0x69035451, 0x6dc7, 0x4cb8, 0x9b, 0xce, 0xb2, 0xbd, 0x70,
                0xad, 0x28, 0x9f)
__CRT_UUID_DECL(ICoreWebView2ZoomFactorChangedEventHandler, 0xb52d71d6, 0xc4df, 0x4543, 0xa9, 0x0c, 0x64, 0xa3, 0xe6,
                0x0f, 0x38, 0xcb)
__CRT_UUID_DECL(ICoreWebView2Controller2, 0xc979903e, 0xd4ca, 0x4228, 0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab)
__CRT_UUID_DECL(ICoreWebView2Controller3, 0xf9614724, 0x5d2b, 0x41dc, 0xae, 0xf7, 0x73, 0xd6, 0x2b, 0x51, 0x54, 0x3b)
__CRT_UUID_DECL(ICoreWebView2RasterizationScaleChangedEventHandler, 0x9c98c8b1, 0xac53, 0x427e, 0xa3, 0x45, 0x30, 0x49,
                0xb5, 0x52, 0x4b, 0xbe)
__CRT_UUID_DECL(ICoreWebView2Controller4, 0x97d418d5, 0xa426, 0x4e49, 0xa1, 0x51, 0xe1, 0xa1, 0x0f, 0x32, 0x7d, 0x9e)
__CRT_UUID_DECL(ICoreWebView2ControllerOptions, 0x12aae616, 0x8ccb, 0x44ec, 0xbc, 0xb3, 0xeb, 0x18, 0x31, 0x88, 0x16,
                0x35)
__CRT_UUID_DECL(ICoreWebView2ControllerOptions2, 0x06c991d8, 0x9e7e, 0x11ed, 0xa8, 0xfc, 0x02, 0x42, 0xac, 0x12, 0x00,
                0x02)
__CRT_UUID_DECL(ICoreWebView2Cookie, 0xad26d6be, 0x1486, 0x43e6, 0xbf, 0x87, 0xa2, 0x03, 0x40, 0x06, 0xca, 0x21)
__CRT_UUID_DECL(ICoreWebView2CookieManager, 0x177cd9e7, 0xb6f5, 0x451a, 0x94, 0xa0, 0x5d, 0x7a, 0x3a, 0x4c, 0x41, 0x41)
__CRT_UUID_DECL(ICoreWebView2GetCookiesCompletedHandler, 0x5a4f5069, 0x5c15, 0x47c3, 0x86, 0x46, 0xf4, 0xde, 0x1c, 0x11,
                0x66, 0x70)
__CRT_UUID_DECL(ICoreWebView2CookieList, 0xf7f6f714, 0x5d2a, 0x43c6, 0x95, 0x03, 0x34, 0x6e, 0xce, 0x02, 0xd1, 0x86)
__CRT_UUID_DECL(ICoreWebView2CustomSchemeRegistration, 0xd60ac92c, 0x37a6, 0x4b26, 0xa3, 0x9e, 0x95, 0xcf, 0xe5, 0x90,
                0x47, 0xbb)
__CRT_UUID_DECL(ICoreWebView2DOMContentLoadedEventArgs, 0x16b1e21a, 0xc503, 0x44f2, 0x84, 0xc9, 0x70, 0xab, 0xa5, 0x03,
                0x12, 0x83)
__CRT_UUID_DECL(ICoreWebView2Deferral, 0xc10e7f7b, 0xb585, 0x46f0, 0xa6, 0x23, 0x8b, 0xef, 0xbf, 0x3e, 0x4e, 0xe0)
__CRT_UUID_DECL(ICoreWebView2DevToolsProtocolEventReceivedEventArgs, 0x653c2959, 0xbb3a, 0x4377, 0x86, 0x32, 0xb5, 0x8a,
                0xda, 0x4e, 0x66, 0xc4)
__CRT_UUID_DECL(ICoreWebView2DevToolsProtocolEventReceivedEventArgs2, 0x2dc4959d, 0x1494, 0x4393, 0x95, 0xba, 0xbe,
                0xa4, 0xcb, 0x9e, 0xbd, 0x1b)
__CRT_UUID_DECL(ICoreWebView2DevToolsProtocolEventReceiver, 0xb32ca51a, 0x8371, 0x45e9, 0x93, 0x17, 0xaf, 0x02, 0x1d,
                0x08, 0x03, 0x67)
__CRT_UUID_DECL(ICoreWebView2DevToolsProtocolEventReceivedEventHandler, 0xe2fda4be, 0x5456, 0x406c, 0xa2, 0x61, 0x3d,
                0x45, 0x21, 0x38, 0x36, 0x2c)
__CRT_UUID_DECL(ICoreWebView2DownloadOperation, 0x3d6b6cf2, 0xafe1, 0x44c7, 0xa9, 0x95, 0xc6, 0x51, 0x17, 0x71, 0x43,
                0x36)
__CRT_UUID_DECL(ICoreWebView2BytesReceivedChangedEventHandler, 0x828e8ab6, 0xd94c, 0x4264, 0x9c, 0xef, 0x52, 0x17, 0x17,
                0x0d, 0x62, 0x51)
__CRT_UUID_DECL(ICoreWebView2EstimatedEndTimeChangedEventHandler, 0x28f0d425, 0x93fe, 0x4e63, 0x9f, 0x8d, 0x2a, 0xee,
                0xc6, 0xd3, 0xba, 0x1e)
__CRT_UUID_DECL(ICoreWebView2StateChangedEventHandler, 0x81336594, 0x7ede, 0x4ba9, 0xbf, 0x71, 0xac, 0xf0, 0xa9, 0x5b,
                0x58, 0xdd)
__CRT_UUID_DECL(ICoreWebView2DownloadStartingEventArgs, 0xe99bbe21, 0x43e9, 0x4544, 0xa7, 0x32, 0x28, 0x27, 0x64, 0xea,
                0xfa, 0x60)
__CRT_UUID_DECL(ICoreWebView2Environment, 0xb96d755e, 0x0319, 0x4e92, 0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc)
__CRT_UUID_DECL(ICoreWebView2NewBrowserVersionAvailableEventHandler, 0xf9a2976e, 0xd34e, 0x44fc, 0xad, 0xee, 0x81, 0xb6,
                0xb5, 0x7c, 0xa9, 0x14)
__CRT_UUID_DECL(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, 0x6c4819f3, 0xc9b7, 0x4260, 0x81, 0x27, 0xc9,
                0xf5, 0xbd, 0xe7, 0xf6, 0x8c)
__CRT_UUID_DECL(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, 0x4e8a3389, 0xc9d8, 0x4bd2, 0xb6, 0xb5,
                0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d)
__CRT_UUID_DECL(ICoreWebView2Environment2, 0x41f3632b, 0x5ef4, 0x404f, 0xad, 0x82, 0x2d, 0x60, 0x6c, 0x5a, 0x9a, 0x21)
__CRT_UUID_DECL(ICoreWebView2Environment3, 0x80a22ae3, 0xbe7c, 0x4ce2, 0xaf, 0xe1, 0x5a, 0x50, 0x05, 0x6c, 0xde, 0xeb)
__CRT_UUID_DECL(ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler, 0x02fab84b, 0x1428, 0x4fb7, 0xad,
                0x45, 0x1b, 0x2e, 0x64, 0x73, 0x61, 0x84)
__CRT_UUID_DECL(ICoreWebView2Environment4, 0x20944379, 0x6dcf, 0x41d6, 0xa0, 0xa0, 0xab, 0xc0, 0xfc, 0x50, 0xde, 0x0d)
__CRT_UUID_DECL(ICoreWebView2Environment5, 0x319e423d, 0xe0d7, 0x4b8d, 0x92, 0x54, 0xae, 0x94, 0x75, 0xde, 0x9b, 0x17)
__CRT_UUID_DECL(ICoreWebView2BrowserProcessExitedEventHandler, 0xfa504257, 0xa216, 0x4911, 0xa8, 0x60, 0xfe, 0x88, 0x25,
                0x71, 0x28, 0x61)
__CRT_UUID_DECL(ICoreWebView2Environment6, 0xe59ee362, 0xacbd, 0x4857, 0x9a, 0x8e, 0xd3, 0x64, 0x4d, 0x94, 0x59, 0xa9)
__CRT_UUID_DECL(ICoreWebView2Environment7, 0x43c22296, 0x3bbd, 0x43a4, 0x9c, 0x00, 0x5c, 0x0d, 0xf6, 0xdd, 0x29, 0xa2)
__CRT_UUID_DECL(ICoreWebView2Environment8, 0xd6eb91dd, 0xc3d2, 0x45e5, 0xbd, 0x29, 0x6d, 0xc2, 0xbc, 0x4d, 0xe9, 0xcf)
__CRT_UUID_DECL(ICoreWebView2ProcessInfosChangedEventHandler, 0xf4af0c39, 0x44b9, 0x40e9, 0x8b, 0x11, 0x04, 0x84, 0xcf,
                0xb9, 0xe0, 0xa1)
__CRT_UUID_DECL(ICoreWebView2ProcessInfoCollection, 0x402b99cd, 0xa0cc, 0x4fa5, 0xb7, 0xa5, 0x51, 0xd8, 0x6a, 0x1d,
                0x23, 0x39)
__CRT_UUID_DECL(ICoreWebView2Environment9, 0xf06f41bf, 0x4b5a, 0x49d8, 0xb9, 0xf6, 0xfa, 0x16, 0xcd, 0x29, 0xf2, 0x74)
__CRT_UUID_DECL(ICoreWebView2Environment10, 0xee0eb9df, 0x6f12, 0x46ce, 0xb5, 0x3f, 0x3f, 0x47, 0xb9, 0xc9, 0x28, 0xe0)
__CRT_UUID_DECL(ICoreWebView2Environment11, 0xf0913dc6, 0xa0ec, 0x42ef, 0x98, 0x05, 0x91, 0xdf, 0xf3, 0xa2, 0x96, 0x6a)
__CRT_UUID_DECL(ICoreWebView2Environment12, 0xf503db9b, 0x739f, 0x48dd, 0xb1, 0x51, 0xfd, 0xfc, 0xf2, 0x53, 0xf5, 0x4e)
__CRT_UUID_DECL(ICoreWebView2Environment13, 0xaf641f58, 0x72b2, 0x11ee, 0xb9, 0x62, 0x02, 0x42, 0xac, 0x12, 0x00, 0x02)
__CRT_UUID_DECL(ICoreWebView2GetProcessExtendedInfosCompletedHandler, 0xf45e55aa, 0x3bc2, 0x11ee, 0xbe, 0x56, 0x02,
                0x42, 0xac, 0x12, 0x00, 0x02)
__CRT_UUID_DECL(ICoreWebView2ProcessExtendedInfoCollection, 0x32efa696, 0x407a, 0x11ee, 0xbe, 0x56, 0x02, 0x42, 0xac,
                0x12, 0x00, 0x02)
__CRT_UUID_DECL(ICoreWebView2Environment14, 0xa5e9fad9, 0xc875, 0x59da, 0x9b, 0xd7, 0x47, 0x3a, 0xa5, 0xca, 0x1c, 0xef)
__CRT_UUID_DECL(ICoreWebView2EnvironmentOptions, 0x2fde08a8, 0x1e9a, 0x4766, 0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1,
                0xc5)
__CRT_UUID_DECL(ICoreWebView2EnvironmentOptions2, 0xff85c98a, 0x1ba7, 0x4a6b, 0x90, 0xc8, 0x2b, 0x75, 0x2c, 0x89, 0xe9,
                0xe2)
__CRT_UUID_DECL(ICoreWebView2EnvironmentOptions3, 0x4a5c436e, 0xa9e3, 0x4a2e, 0x89, 0xc3, 0x91, 0x0d, 0x35, 0x13, 0xf5,
                0xcc)
__CRT_UUID_DECL(ICoreWebView2EnvironmentOptions4, 0xac52d13f, 0x0d38, 0x475a, 0x9d, 0xca, 0x87, 0x65, 0x80, 0xd6, 0x79,
                0x3e)
__CRT_UUID_DECL(ICoreWebView2EnvironmentOptions5, 0x0ae35d64, 0xc47f, 0x4464, 0x81, 0x4e, 0x25, 0x9c, 0x34, 0x5d, 0x15,
                0x01)
__CRT_UUID_DECL(ICoreWebView2EnvironmentOptions6, 0x57d29cc3, 0xc84f, 0x42a0, 0xb0, 0xe2, 0xef, 0xfb, 0xd5, 0xe1, 0x79,
                0xde)
__CRT_UUID_DECL(ICoreWebView2EnvironmentOptions7, 0xc48d539f, 0xe39f, 0x441c, 0xae, 0x68, 0x1f, 0x66, 0xe5, 0x70, 0xbd,
                0xc5)
__CRT_UUID_DECL(ICoreWebView2EnvironmentOptions8, 0x7c7ecf51, 0xe918, 0x5caf, 0x85, 0x3c, 0xe9, 0xa2, 0xbc, 0xc2, 0x77,
                0x75)
__CRT_UUID_DECL(ICoreWebView2ExecuteScriptResult, 0x0ce15963, 0x3698, 0x4df7, 0x93, 0x99, 0x71, 0xed, 0x6c, 0xdd, 0x8c,
                0x9f)
__CRT_UUID_DECL(ICoreWebView2File, 0xf2c19559, 0x6bc1, 0x4583, 0xa7, 0x57, 0x90, 0x02, 0x1b, 0xe9, 0xaf, 0xec)
__CRT_UUID_DECL(ICoreWebView2FileSystemHandle, 0xc65100ac, 0x0de2, 0x5551, 0xa3, 0x62, 0x23, 0xd9, 0xbd, 0x1d, 0x0e,
                0x1f)
__CRT_UUID_DECL(ICoreWebView2Frame, 0xf1131a5e, 0x9ba9, 0x11eb, 0xa8, 0xb3, 0x02, 0x42, 0xac, 0x13, 0x00, 0x03)
__CRT_UUID_DECL(ICoreWebView2FrameDestroyedEventHandler, 0x59dd7b4c, 0x9baa, 0x11eb, 0xa8, 0xb3, 0x02, 0x42, 0xac, 0x13,
                0x00, 0x03)
__CRT_UUID_DECL(ICoreWebView2FrameNameChangedEventHandler, 0x435c7dc8, 0x9baa, 0x11eb, 0xa8, 0xb3, 0x02, 0x42, 0xac,
                0x13, 0x00, 0x03)
__CRT_UUID_DECL(ICoreWebView2Frame2, 0x7a6a5834, 0xd185, 0x4dbf, 0xb6, 0x3f, 0x4a, 0x9b, 0xc4, 0x31, 0x07, 0xd4)
__CRT_UUID_DECL(ICoreWebView2FrameContentLoadingEventHandler, 0x0d6156f2, 0xd332, 0x49a7, 0x9e, 0x03, 0x7d, 0x8f, 0x2f,
                0xee, 0xee, 0x54)
__CRT_UUID_DECL(ICoreWebView2FrameDOMContentLoadedEventHandler, 0x38d9520d, 0x340f, 0x4d1e, 0xa7, 0x75, 0x43, 0xfc,
                0xe9, 0x75, 0x36, 0x83)
__CRT_UUID_DECL(ICoreWebView2FrameNavigationCompletedEventHandler, 0x609302ad, 0x0e36, 0x4f9a, 0xa2, 0x10, 0x6a, 0x45,
                0x27, 0x28, 0x42, 0xa9)
__CRT_UUID_DECL(ICoreWebView2FrameNavigationStartingEventHandler, 0xe79908bf, 0x2d5d, 0x4968, 0x83, 0xdb, 0x26, 0x3f,
                0xea, 0x2c, 0x1d, 0xa3)
__CRT_UUID_DECL(ICoreWebView2FrameWebMessageReceivedEventHandler, 0xe371e005, 0x6d1d, 0x4517, 0x93, 0x4b, 0xa8, 0xf1,
                0x62, 0x9c, 0x62, 0xa5)
__CRT_UUID_DECL(ICoreWebView2Frame3, 0xb50d82cc, 0xcc28, 0x481d, 0x96, 0x14, 0xcb, 0x04, 0x88, 0x95, 0xe6, 0xa0)
__CRT_UUID_DECL(ICoreWebView2FramePermissionRequestedEventHandler, 0x845d0edd, 0x8bd8, 0x429b, 0x99, 0x15, 0x48, 0x21,
                0x78, 0x9f, 0x23, 0xe9)
__CRT_UUID_DECL(ICoreWebView2Frame4, 0x188782dc, 0x92aa, 0x4732, 0xab, 0x3c, 0xfc, 0xc5, 0x9f, 0x6f, 0x68, 0xb9)
__CRT_UUID_DECL(ICoreWebView2Frame5, 0x99d199c4, 0x7305, 0x11ee, 0xb9, 0x62, 0x02, 0x42, 0xac, 0x12, 0x00, 0x02)
__CRT_UUID_DECL(ICoreWebView2Frame6, 0x0de611fd, 0x31e9, 0x5ddc, 0x9d, 0x71, 0x95, 0xed, 0xa2, 0x6e, 0xff, 0x32)
__CRT_UUID_DECL(ICoreWebView2FrameScreenCaptureStartingEventHandler, 0xa6c1d8ad, 0xbb80, 0x59c5, 0x89, 0x5b, 0xfb, 0xa1,
                0x69, 0x8b, 0x93, 0x09)
__CRT_UUID_DECL(ICoreWebView2FrameCreatedEventArgs, 0x4d6e7b5e, 0x9baa, 0x11eb, 0xa8, 0xb3, 0x02, 0x42, 0xac, 0x13,
                0x00, 0x03)
__CRT_UUID_DECL(ICoreWebView2FrameInfo, 0xda86b8a1, 0xbdf3, 0x4f11, 0x99, 0x55, 0x52, 0x8c, 0xef, 0xa5, 0x97, 0x27)
__CRT_UUID_DECL(ICoreWebView2FrameInfo2, 0x56f85cfa, 0x72c4, 0x11ee, 0xb9, 0x62, 0x02, 0x42, 0xac, 0x12, 0x00, 0x02)
__CRT_UUID_DECL(ICoreWebView2FrameInfoCollection, 0x8f834154, 0xd38e, 0x4d90, 0xaf, 0xfb, 0x68, 0x00, 0xa7, 0x27, 0x28,
                0x39)
__CRT_UUID_DECL(ICoreWebView2FrameInfoCollectionIterator, 0x1bf89e2d, 0x1b2b, 0x4629, 0xb2, 0x8f, 0x05, 0x09, 0x9b,
                0x41, 0xbb, 0x03)
__CRT_UUID_DECL(ICoreWebView2HttpHeadersCollectionIterator, 0x0702fc30, 0xf43b, 0x47bb, 0xab, 0x52, 0xa4, 0x2c, 0xb5,
                0x52, 0xad, 0x9f)
__CRT_UUID_DECL(ICoreWebView2HttpRequestHeaders, 0xe86cac0e, 0x5523, 0x465c, 0xb5, 0x36, 0x8f, 0xb9, 0xfc, 0x8c, 0x8c,
                0x60)
__CRT_UUID_DECL(ICoreWebView2HttpResponseHeaders, 0x03c5ff5a, 0x9b45, 0x4a88, 0x88, 0x1c, 0x89, 0xa9, 0xf3, 0x28, 0x61,
                0x9c)
__CRT_UUID_DECL(ICoreWebView2LaunchingExternalUriSchemeEventArgs, 0x07d1a6c3, 0x7175, 0x4ba1, 0x93, 0x06, 0xe5, 0x93,
                0xca, 0x07, 0xe4, 0x6c)
__CRT_UUID_DECL(ICoreWebView2MoveFocusRequestedEventArgs, 0x2d6aa13b, 0x3839, 0x4a15, 0x92, 0xfc, 0xd8, 0x8b, 0x3c,
                0x0d, 0x9c, 0x9d)
__CRT_UUID_DECL(ICoreWebView2NavigationCompletedEventArgs, 0x30d68b7d, 0x20d9, 0x4752, 0xa9, 0xca, 0xec, 0x84, 0x48,
                0xfb, 0xb5, 0xc1)
__CRT_UUID_DECL(ICoreWebView2NavigationCompletedEventArgs2, 0xfdf8b738, 0xee1e, 0x4db2, 0xa3, 0x29, 0x8d, 0x7d, 0x7b,
                0x74, 0xd7, 0x92)
__CRT_UUID_DECL(ICoreWebView2NavigationStartingEventArgs, 0x5b495469, 0xe119, 0x438a, 0x9b, 0x18, 0x76, 0x04, 0xf2,
                0x5f, 0x2e, 0x49)
__CRT_UUID_DECL(ICoreWebView2NavigationStartingEventArgs2, 0x9086be93, 0x91aa, 0x472d, 0xa7, 0xe0, 0x57, 0x9f, 0x2b,
                0xa0, 0x06, 0xad)
__CRT_UUID_DECL(ICoreWebView2NavigationStartingEventArgs3, 0xddffe494, 0x4942, 0x4bd2, 0xab, 0x73, 0x35, 0xb8, 0xff,
                0x40, 0xe1, 0x9f)
__CRT_UUID_DECL(ICoreWebView2NewWindowRequestedEventArgs, 0x34acb11c, 0xfc37, 0x4418, 0x91, 0x32, 0xf9, 0xc2, 0x1d,
                0x1e, 0xaf, 0xb9)
__CRT_UUID_DECL(ICoreWebView2NewWindowRequestedEventArgs2, 0xbbc7baed, 0x74c6, 0x4c92, 0xb6, 0x3a, 0x7f, 0x5a, 0xea,
                0xe0, 0x3d, 0xe3)
__CRT_UUID_DECL(ICoreWebView2NewWindowRequestedEventArgs3, 0x842bed3c, 0x6ad6, 0x4dd9, 0xb9, 0x38, 0x28, 0xc9, 0x66,
                0x67, 0xad, 0x66)
__CRT_UUID_DECL(ICoreWebView2NonClientRegionChangedEventArgs, 0xab71d500, 0x0820, 0x4a52, 0x80, 0x9c, 0x48, 0xdb, 0x04,
                0xff, 0x93, 0xbf)
__CRT_UUID_DECL(ICoreWebView2Notification, 0xb7434d98, 0x6bc8, 0x419d, 0x9d, 0xa5, 0xfb, 0x5a, 0x96, 0xd4, 0xda, 0xcd)
__CRT_UUID_DECL(ICoreWebView2NotificationCloseRequestedEventHandler, 0x47c32d23, 0x1e94, 0x4733, 0x85, 0xf1, 0xd9, 0xbf,
                0x4a, 0xcd, 0x09, 0x74)
__CRT_UUID_DECL(ICoreWebView2NotificationReceivedEventArgs, 0x1512dd5b, 0x5514, 0x4f85, 0x88, 0x6e, 0x21, 0xc3, 0xa4,
                0xc9, 0xcf, 0xe6)
__CRT_UUID_DECL(ICoreWebView2ObjectCollectionView, 0x0f36fd87, 0x4f69, 0x4415, 0x98, 0xda, 0x88, 0x8f, 0x89, 0xfb, 0x9a,
                0x33)
__CRT_UUID_DECL(ICoreWebView2ObjectCollection, 0x5cfec11c, 0x25bd, 0x4e8d, 0x9e, 0x1a, 0x7a, 0xcd, 0xae, 0xee, 0xc0,
                0x47)
__CRT_UUID_DECL(ICoreWebView2PermissionRequestedEventArgs, 0x973ae2ef, 0xff18, 0x4894, 0x8f, 0xb2, 0x3c, 0x75, 0x8f,
                0x04, 0x68, 0x10)
__CRT_UUID_DECL(ICoreWebView2PermissionRequestedEventArgs2, 0x74d7127f, 0x9de6, 0x4200, 0x87, 0x34, 0x42, 0xd6, 0xfb,
                0x4f, 0xf7, 0x41)
__CRT_UUID_DECL(ICoreWebView2PermissionRequestedEventArgs3, 0xe61670bc, 0x3dce, 0x4177, 0x86, 0xd2, 0xc6, 0x29, 0xae,
                0x3c, 0xb6, 0xac)
__CRT_UUID_DECL(ICoreWebView2PermissionSetting, 0x792b6eca, 0x5576, 0x421c, 0x91, 0x19, 0x74, 0xeb, 0xb3, 0xa4, 0xff,
                0xb3)
__CRT_UUID_DECL(ICoreWebView2PointerInfo, 0xe6995887, 0xd10d, 0x4f5d, 0x93, 0x59, 0x4c, 0xe4, 0x6e, 0x4f, 0x96, 0xb9)
__CRT_UUID_DECL(ICoreWebView2PrintSettings, 0x377f3721, 0xc74e, 0x48ca, 0x8d, 0xb1, 0xdf, 0x68, 0xe5, 0x1d, 0x60, 0xe2)
__CRT_UUID_DECL(ICoreWebView2PrintSettings2, 0xca7f0e1f, 0x3484, 0x41d1, 0x8c, 0x1a, 0x65, 0xcd, 0x44, 0xa6, 0x3f, 0x8d)
__CRT_UUID_DECL(ICoreWebView2ProcessExtendedInfo, 0xaf4c4c2e, 0x45db, 0x11ee, 0xbe, 0x56, 0x02, 0x42, 0xac, 0x12, 0x00,
                0x02)
__CRT_UUID_DECL(ICoreWebView2ProcessFailedEventArgs, 0x8155a9a4, 0x1474, 0x4a86, 0x8c, 0xae, 0x15, 0x1b, 0x0f, 0xa6,
                0xb8, 0xca)
__CRT_UUID_DECL(ICoreWebView2ProcessFailedEventArgs2, 0x4dab9422, 0x46fa, 0x4c3e, 0xa5, 0xd2, 0x41, 0xd2, 0x07, 0x1d,
                0x36, 0x80)
__CRT_UUID_DECL(ICoreWebView2ProcessFailedEventArgs3, 0xab667428, 0x094d, 0x5fd1, 0xb4, 0x80, 0x8b, 0x4c, 0x0f, 0xdb,
                0xdf, 0x2f)
__CRT_UUID_DECL(ICoreWebView2ProcessInfo, 0x84fa7612, 0x3f3d, 0x4fbf, 0x88, 0x9d, 0xfa, 0xd0, 0x00, 0x49, 0x2d, 0x72)
__CRT_UUID_DECL(ICoreWebView2Profile, 0x79110ad3, 0xcd5d, 0x4373, 0x8b, 0xc3, 0xc6, 0x06, 0x58, 0xf1, 0x7a, 0x5f)
__CRT_UUID_DECL(ICoreWebView2Profile2, 0xfa740d4b, 0x5eae, 0x4344, 0xa8, 0xad, 0x74, 0xbe, 0x31, 0x92, 0x53, 0x97)
__CRT_UUID_DECL(ICoreWebView2ClearBrowsingDataCompletedHandler, 0xe9710a06, 0x1d1d, 0x49b2, 0x82, 0x34, 0x22, 0x6f,
                0x35, 0x84, 0x6a, 0xe5)
__CRT_UUID_DECL(ICoreWebView2Profile3, 0xb188e659, 0x5685, 0x4e05, 0xbd, 0xba, 0xfc, 0x64, 0x0e, 0x0f, 0x19, 0x92)
__CRT_UUID_DECL(ICoreWebView2Profile4, 0x8f4ae680, 0x192e, 0x4ec8, 0x83, 0x3a, 0x21, 0xcf, 0xad, 0xae, 0xf6, 0x28)
__CRT_UUID_DECL(ICoreWebView2SetPermissionStateCompletedHandler, 0xfc77fb30, 0x9c9e, 0x4076, 0xb8, 0xc7, 0x76, 0x44,
                0xa7, 0x03, 0xca, 0x1b)
__CRT_UUID_DECL(ICoreWebView2GetNonDefaultPermissionSettingsCompletedHandler, 0x38274481, 0xa15c, 0x4563, 0x94, 0xcf,
                0x99, 0x0e, 0xdc, 0x9a, 0xeb, 0x95)
__CRT_UUID_DECL(ICoreWebView2Profile5, 0x2ee5b76e, 0x6e80, 0x4df2, 0xbc, 0xd3, 0xd4, 0xec, 0x33, 0x40, 0xa0, 0x1b)
__CRT_UUID_DECL(ICoreWebView2Profile6, 0xbd82fa6a, 0x1d65, 0x4c33, 0xb2, 0xb4, 0x03, 0x93, 0x02, 0x0c, 0xc6, 0x1b)
__CRT_UUID_DECL(ICoreWebView2Profile7, 0x7b4c7906, 0xa1aa, 0x4cb4, 0xb7, 0x23, 0xdb, 0x09, 0xf8, 0x13, 0xd5, 0x41)
__CRT_UUID_DECL(ICoreWebView2ProfileAddBrowserExtensionCompletedHandler, 0xdf1aab27, 0x82b9, 0x4ab6, 0xaa, 0xe8, 0x01,
                0x7a, 0x49, 0x39, 0x8c, 0x14)
__CRT_UUID_DECL(ICoreWebView2ProfileGetBrowserExtensionsCompletedHandler, 0xfce16a1c, 0xf107, 0x4601, 0x8b, 0x75, 0xfc,
                0x49, 0x40, 0xae, 0x25, 0xd0)
__CRT_UUID_DECL(ICoreWebView2BrowserExtensionList, 0x2ef3d2dc, 0xbd5f, 0x4f4d, 0x90, 0xaf, 0xfd, 0x67, 0x79, 0x8f, 0x0c,
                0x2f)
__CRT_UUID_DECL(ICoreWebView2Profile8, 0xfbf70c2f, 0xeb1f, 0x4383, 0x85, 0xa0, 0x16, 0x3e, 0x92, 0x04, 0x40, 0x11)
__CRT_UUID_DECL(ICoreWebView2ProfileDeletedEventHandler, 0xdf35055d, 0x772e, 0x4dbe, 0xb7, 0x43, 0x5f, 0xbf, 0x74, 0xa2,
                0xb2, 0x58)
__CRT_UUID_DECL(ICoreWebView2SaveAsUIShowingEventArgs, 0x55902952, 0x0e0d, 0x5aaa, 0xa7, 0xd0, 0xe8, 0x33, 0xcd, 0xb3,
                0x4f, 0x62)
__CRT_UUID_DECL(ICoreWebView2SaveFileSecurityCheckStartingEventArgs, 0xcf4ff1d1, 0x5a67, 0x5660, 0x8d, 0x63, 0xef, 0x69,
                0x98, 0x81, 0xea, 0x65)
__CRT_UUID_DECL(ICoreWebView2ScreenCaptureStartingEventArgs, 0x892c03fd, 0xaee3, 0x5eba, 0xa1, 0xfa, 0x6f, 0xd2, 0xf6,
                0x48, 0x4b, 0x2b)
__CRT_UUID_DECL(ICoreWebView2ScriptDialogOpeningEventArgs, 0x7390bb70, 0xabe0, 0x4843, 0x95, 0x29, 0xf1, 0x43, 0xb3,
                0x1b, 0x03, 0xd6)
__CRT_UUID_DECL(ICoreWebView2ScriptException, 0x054dae00, 0x84a3, 0x49ff, 0xbc, 0x17, 0x40, 0x12, 0xa9, 0x0b, 0xc9,
                0xfd)
__CRT_UUID_DECL(ICoreWebView2ServerCertificateErrorDetectedEventArgs, 0x012193ed, 0x7c13, 0x48ff, 0x96, 0x9d, 0xa8,
                0x4c, 0x1f, 0x43, 0x2a, 0x14)
__CRT_UUID_DECL(ICoreWebView2Settings, 0xe562e4f0, 0xd7fa, 0x43ac, 0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00)
__CRT_UUID_DECL(ICoreWebView2Settings2, 0xee9a0f68, 0xf46c, 0x4e32, 0xac, 0x23, 0xef, 0x8c, 0xac, 0x22, 0x4d, 0x2a)
__CRT_UUID_DECL(ICoreWebView2Settings3, 0xfdb5ab74, 0xaf33, 0x4854, 0x84, 0xf0, 0x0a, 0x63, 0x1d, 0xeb, 0x5e, 0xba)
__CRT_UUID_DECL(ICoreWebView2Settings4, 0xcb56846c, 0x4168, 0x4d53, 0xb0, 0x4f, 0x03, 0xb6, 0xd6, 0x79, 0x6f, 0xf2)
__CRT_UUID_DECL(ICoreWebView2Settings5, 0x183e7052, 0x1d03, 0x43a0, 0xab, 0x99, 0x98, 0xe0, 0x43, 0xb6, 0x6b, 0x39)
__CRT_UUID_DECL(ICoreWebView2Settings6, 0x11cb3acd, 0x9bc8, 0x43b8, 0x83, 0xbf, 0xf4, 0x07, 0x53, 0x71, 0x4f, 0x87)
__CRT_UUID_DECL(ICoreWebView2Settings7, 0x488dc902, 0x35ef, 0x42d2, 0xbc, 0x7d, 0x94, 0xb6, 0x5c, 0x4b, 0xc4, 0x9c)
__CRT_UUID_DECL(ICoreWebView2Settings8, 0x9e6b0e8f, 0x86ad, 0x4e81, 0x81, 0x47, 0xa9, 0xb5, 0xed, 0xb6, 0x86, 0x50)
__CRT_UUID_DECL(ICoreWebView2Settings9, 0x0528a73b, 0xe92d, 0x49f4, 0x92, 0x7a, 0xe5, 0x47, 0xdd, 0xda, 0xa3, 0x7d)
__CRT_UUID_DECL(ICoreWebView2SharedBuffer, 0xb747a495, 0x0c6f, 0x449e, 0x97, 0xb8, 0x2f, 0x81, 0xe9, 0xd6, 0xab, 0x43)
__CRT_UUID_DECL(ICoreWebView2SourceChangedEventArgs, 0x31e0e545, 0x1dba, 0x4266, 0x89, 0x14, 0xf6, 0x38, 0x48, 0xa1,
                0xf7, 0xd7)
__CRT_UUID_DECL(ICoreWebView2WebMessageReceivedEventArgs, 0x0f99a40c, 0xe962, 0x4207, 0x9e, 0x92, 0xe3, 0xd5, 0x42,
                0xef, 0xf8, 0x49)
__CRT_UUID_DECL(ICoreWebView2WebMessageReceivedEventArgs2, 0x06fc7ab7, 0xc90c, 0x4297, 0x93, 0x89, 0x33, 0xca, 0x01,
                0xcf, 0x6d, 0x5e)
__CRT_UUID_DECL(ICoreWebView2WebResourceRequest, 0x97055cd4, 0x512c, 0x4264, 0x8b, 0x5f, 0xe3, 0xf4, 0x46, 0xce, 0xa6,
                0xa5)
__CRT_UUID_DECL(ICoreWebView2WebResourceRequestedEventArgs, 0x453e667f, 0x12c7, 0x49d4, 0xbe, 0x6d, 0xdd, 0xbe, 0x79,
                0x56, 0xf5, 0x7a)
__CRT_UUID_DECL(ICoreWebView2WebResourceRequestedEventArgs2, 0x9c562c24, 0xb219, 0x4d7f, 0x92, 0xf6, 0xb1, 0x87, 0xfb,
                0xba, 0xdd, 0x56)
__CRT_UUID_DECL(ICoreWebView2WebResourceResponse, 0xaafcc94f, 0xfa27, 0x48fd, 0x97, 0xdf, 0x83, 0x0e, 0xf7, 0x5a, 0xae,
                0xc9)
__CRT_UUID_DECL(ICoreWebView2WebResourceResponseReceivedEventArgs, 0xd1db483d, 0x6796, 0x4b8b, 0x80, 0xfc, 0x13, 0x71,
                0x2b, 0xb7, 0x16, 0xf4)
__CRT_UUID_DECL(ICoreWebView2WebResourceResponseView, 0x79701053, 0x7759, 0x4162, 0x8f, 0x7d, 0xf1, 0xb3, 0xf0, 0x84,
                0x92, 0x8d)
__CRT_UUID_DECL(ICoreWebView2WebResourceResponseViewGetContentCompletedHandler, 0x875738e1, 0x9fa2, 0x40e3, 0x8b, 0x74,
                0x2e, 0x89, 0x72, 0xdd, 0x6f, 0xe7)
__CRT_UUID_DECL(ICoreWebView2WindowFeatures, 0x5eaf559f, 0xb46e, 0x4397, 0x88, 0x60, 0xe4, 0x22, 0xf2, 0x87, 0xff, 0x1e)
__CRT_UUID_DECL(ICoreWebView2PermissionSettingCollectionView, 0xf5596f62, 0x3de5, 0x47b1, 0x91, 0xe8, 0xa4, 0x10, 0x4b,
                0x59, 0x6b, 0x96)

namespace qorvane::stand_in {

template <typename Core>
class ICoreWebView2Environment5Stubs : public ICoreWebView2Environment5, public Core {
 public:
  using Core::Core;
  HRESULT STDMETHODCALLTYPE
  CreateCoreWebView2Controller(HWND, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler *) override {
    return this->unimplemented("ICoreWebView2Environment::CreateCoreWebView2Controller");
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream *, int, LPCWSTR, LPCWSTR,
                                                      ICoreWebView2WebResourceResponse **) override {
    return this->unimplemented("ICoreWebView2Environment::CreateWebResourceResponse");
  }
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR *) override {
    return this->unimplemented("ICoreWebView2Environment::get_BrowserVersionString");
  }
  HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(ICoreWebView2NewBrowserVersionAvailableEventHandler *,
                                                           EventRegistrationToken *) override {
    return this->unimplemented("ICoreWebView2Environment::add_NewBrowserVersionAvailable");
  }
  HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken) override {
    return this->unimplemented("ICoreWebView2Environment::remove_NewBrowserVersionAvailable");
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceRequest(LPCWSTR, LPCWSTR, IStream *, LPCWSTR,
                                                     ICoreWebView2WebResourceRequest **) override {
    return this->unimplemented("ICoreWebView2Environment2::CreateWebResourceRequest");
  }
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2CompositionController(
      HWND, ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler *) override {
    return this->unimplemented("ICoreWebView2Environment3::CreateCoreWebView2CompositionController");
  }
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2PointerInfo(ICoreWebView2PointerInfo **) override {
    return this->unimplemented("ICoreWebView2Environment3::CreateCoreWebView2PointerInfo");
  }
  HRESULT STDMETHODCALLTYPE GetAutomationProviderForWindow(HWND, IUnknown **) override {
    return this->unimplemented("ICoreWebView2Environment4::GetAutomationProviderForWindow");
  }
  HRESULT STDMETHODCALLTYPE add_BrowserProcessExited(ICoreWebView2BrowserProcessExitedEventHandler *,
                                                     EventRegistrationToken *) override {
    return this->unimplemented("ICoreWebView2Environment5::add_BrowserProcessExited");
  }
  HRESULT STDMETHODCALLTYPE remove_BrowserProcessExited(EventRegistrationToken) override {
    return this->unimplemented("ICoreWebView2Environment5::remove_BrowserProcessExited");
  }
};

template <typename Core>
class ICoreWebView2Controller2Stubs : public ICoreWebView2Controller2, public Core {
 public:
  using Core::Core;
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL *) override {
    return this->unimplemented("ICoreWebView2Controller::get_IsVisible");
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL) override {
    return this->unimplemented("ICoreWebView2Controller::put_IsVisible");
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT *) override {
    return this->unimplemented("ICoreWebView2Controller::get_Bounds");
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT) override {
    return this->unimplemented("ICoreWebView2Controller::put_Bounds");
  }
  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double *) override {
    return this->unimplemented("ICoreWebView2Controller::get_ZoomFactor");
  }
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double) override {
    return this->unimplemented("ICoreWebView2Controller::put_ZoomFactor");
  }
  HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler *,
                                                  EventRegistrationToken *) override {
    return this->unimplemented("ICoreWebView2Controller::add_ZoomFactorChanged");
  }
  HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken) override {
    return this->unimplemented("ICoreWebView2Controller::remove_ZoomFactorChanged");
  }
  HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT, double) override {
    return this->unimplemented("ICoreWebView2Controller::SetBoundsAndZoomFactor");
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) override {
    return this->unimplemented("ICoreWebView2Controller::MoveFocus");
  }
  HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler *,
                                                   EventRegistrationToken *) override {
    return this->unimplemented("ICoreWebView2Controller::add_MoveFocusRequested");
  }
  HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken) override {
    return this->unimplemented("ICoreWebView2Controller::remove_MoveFocusRequested");
  }
  HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler *, EventRegistrationToken *) override {
    return this->unimplemented("ICoreWebView2Controller::add_GotFocus");
  }
  HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken) override {
    return this->unimplemented("ICoreWebView2Controller::remove_GotFocus");
  }
  HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler *, EventRegistrationToken *) override {
    return this->unimplemented("ICoreWebView2Controller::add_LostFocus");
  }
  HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken) override {
    return this->unimplemented("ICoreWebView2Controller::remove_LostFocus");
  }
  HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler *,
                                                      EventRegistrationToken *) override {
    return this->unimplemented("ICoreWebView2Controller::add_AcceleratorKeyPressed");
  }
  HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken) override {
    return this->unimplemented("ICoreWebView2Controller::remove_AcceleratorKeyPressed");
  }
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND *) override {
    return this->unimplemented("ICoreWebView2Controller::get_ParentWindow");
  }
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND) override {
    return this->unimplemented("ICoreWebView2Controller::put_ParentWindow");
  }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    return this->unimplemented("ICoreWebView2Controller::NotifyParentWindowPositionChanged");
  }
  HRESULT STDMETHODCALLTYPE Close() override { return this->unimplemented("ICoreWebView2Controller::Close"); }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2 **) override {
    return this->unimplemented("ICoreWebView2Controller::get_CoreWebView2");
  }
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR *) override {
    return this->unimplemented("ICoreWebView2Controller2::get_DefaultBackgroundColor");
  }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR) override {
    return this->unimplemented("ICoreWebView2Controller2::put_DefaultBackgroundColor");
  }
};

template <typename Core>
class ICoreWebView2CompositionController2Stubs : public ICoreWebView2CompositionController2, public Core {
 public:
  using Core::Core;
  HRESULT STDMETHODCALLTYPE get_RootVisualTarget(IUnknown **) override {
    return this->unimplemented("ICoreWebView2CompositionController::get_RootVisualTarget");
  }
  HRESULT STDMETHODCALLTYPE put_RootVisualTarget(IUnknown *) override {
    return this->unimplemented("ICoreWebView2CompositionController::put_RootVisualTarget");
  }
  HRESULT STDMETHODCALLTYPE SendMouseInput(COREWEBVIEW2_MOUSE_EVENT_KIND, COREWEBVIEW2_MOUSE_EVENT_VIRTUAL_KEYS, UINT32,
                                           POINT) override {
    return this->unimplemented("ICoreWebView2CompositionController::SendMouseInput");
  }
  HRESULT STDMETHODCALLTYPE SendPointerInput(COREWEBVIEW2_POINTER_EVENT_KIND, ICoreWebView2PointerInfo *) override {
    return this->unimplemented("ICoreWebView2CompositionController::SendPointerInput");
  }
  HRESULT STDMETHODCALLTYPE get_Cursor(HCURSOR *) override {
    return this->unimplemented("ICoreWebView2CompositionController::get_Cursor");
  }
  HRESULT STDMETHODCALLTYPE get_SystemCursorId(UINT32 *) override {
    return this->unimplemented("ICoreWebView2CompositionController::get_SystemCursorId");
  }
  HRESULT STDMETHODCALLTYPE add_CursorChanged(ICoreWebView2CursorChangedEventHandler *,
                                              EventRegistrationToken *) override {
    return this->unimplemented("ICoreWebView2CompositionController::add_CursorChanged");
  }
  HRESULT STDMETHODCALLTYPE remove_CursorChanged(EventRegistrationToken) override {
    return this->unimplemented("ICoreWebView2CompositionController::remove_CursorChanged");
  }
  HRESULT STDMETHODCALLTYPE get_AutomationProvider(IUnknown **) override {
    return this->unimplemented("ICoreWebView2CompositionController2::get_AutomationProvider");
  }
};

template <typename Core>
class ICoreWebView2_4Stubs : public ICoreWebView2_4, public Core {
 public:
  using Core::Core;
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings **) override {
    return this->unimplemented("ICoreWebView2::get_Settings");
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR *) override { return this->unimplemented("ICoreWebView2::get_Source"); }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR) override { return this->unimplemented("ICoreWebView2::Navigate"); }
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR) override {
    return this->unimplemented("ICoreWebView2::NavigateToString");
  }
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler *,
                                                   EventRegistrationToken *) override {
    return this->unimplemented("ICoreWebView2::add_NavigationStarting");
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken) override {
    return this->unimplemented("ICoreWebView2::remove_NavigationStarting");
  }
  HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler *,
                                               EventRegistrationToken *) override {
    return this->unimplemented("ICoreWebView2::add_ContentLoading");
  }
  HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken) override {
    return this->unimplemented("ICoreWebView2::remove_ContentLoading");
  }
  HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler *,
                                              EventRegistrationToken *) override {
    return this->unimplemented("ICoreWebView2::add_SourceChanged");
  }
  HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken) override {
    return this->unimplemented("ICoreWebView2::remove_SourceChanged");
  }
  HRESULT STDMETHODCALLTYPE add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler *,
                                               EventRegistrationToken *) override {
    return this->unimplemented("ICoreWebView2::add_HistoryChanged");
  }
  HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken) override {
    return this->unimplemented("ICoreWebView2::remove_HistoryChanged");
  }
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler *,
                                                    EventRegistrationToken *) override {
    return this->unimplemented("ICoreWebView2::add_NavigationCompleted");
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken) override {
    return this->unimplemented("ICoreWebView2::remove_NavigationCompleted");
  }
  HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler *,
                                                        EventRegistrationToken *) override {
    return this->unimplemented("ICoreWebView2::add_FrameNavigationStarting");
  }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken) override {
    return this->unimplemented("ICoreWebView2::remove_FrameNavigationStarting");
  }
  HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler *,
                                                         EventRegistrationToken *) override {
    return this->unimplemented("ICoreWebView2::add_FrameNavigationCompleted");
  }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken) override {
    return this->unimplemented("ICoreWebView2::remove_FrameNavigationCompleted");
  }
  HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler *,
                                                    EventRegistrationToken *) override {
    return this->unimplemented("ICoreWebView2::add_ScriptDialogOpening");
  }
  HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken) override {
    return this->unimplemented("ICoreWebView2::remove_ScriptDialogOpening");
  }
  HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler *,
                                                    EventRegistrationToken *) override {
    return this->unimplemented("ICoreWebView2::add_PermissionRequested");
  }
  HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken) override {
    return this->unimplemented("ICoreWebView2::remove_PermissionRequested");
  }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler *,
                                              EventRegistrationToken *) override {
    return this->unimplemented("ICoreWebView2::add_ProcessFailed");
  }
  HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken) override {
    return this->unimplemented("ICoreWebView2::remove_ProcessFailed");
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler *) override {
    return this->unimplemented("ICoreWebView2::AddScriptToExecuteOnDocumentCreated");
  }
  HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR) override {
    return this->unimplemented("ICoreWebView2::RemoveScriptToExecuteOnDocumentCreated");
  }
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR, ICoreWebView2ExecuteScriptCompletedHandler *) override {
    return this->unimplemented("ICoreWebView2::ExecuteScript");
  }
  HRESULT STDMETHODCALLTYPE CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT, IStream *,
                                           ICoreWebView2CapturePreviewCompletedHandler *) override {
    return this->unimplemented("ICoreWebView2::CapturePreview");
  }
  HRESULT STDMETHODCALLTYPE Reload() override { return this->unimplemented("ICoreWebView2::Reload"); }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR) override {
    return this->unimplemented("ICoreWebView2::PostWebMessageAsJson");
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR) override {
    return this->unimplemented("ICoreWebView2::PostWebMessageAsString");
  }
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler *,
                                                   EventRegistrationToken *) override {
    return this->unimplemented("ICoreWebView2::add_WebMessageReceived");
  }
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken) override {
    return this->unimplemented("ICoreWebView2::remove_WebMessageReceived");
  }
  HRESULT STDMETHODCALLTYPE
  CallDevToolsProtocolMethod(LPCWSTR, LPCWSTR, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler *) override {
    return this->unimplemented("ICoreWebView2::CallDevToolsProtocolMethod");
  }
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32 *) override {
    return this->unimplemented("ICoreWebView2::get_BrowserProcessId");
  }
  HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL *) override {
    return this->unimplemented("ICoreWebView2::get_CanGoBack");
  }
  HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL *) override {
    return this->unimplemented("ICoreWebView2::get_CanGoForward");
  }
  HRESULT STDMETHODCALLTYPE GoBack() override { return this->unimplemented("ICoreWebView2::GoBack"); }
  HRESULT STDMETHODCALLTYPE GoForward() override { return this->unimplemented("ICoreWebView2::GoForward"); }
  HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR,
                                                             ICoreWebView2DevToolsProtocolEventReceiver **) override {
    return this->unimplemented("ICoreWebView2::GetDevToolsProtocolEventReceiver");
  }
  HRESULT STDMETHODCALLTYPE Stop() override { return this->unimplemented("ICoreWebView2::Stop"); }
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler *,
                                                   EventRegistrationToken *) override {
    return this->unimplemented("ICoreWebView2::add_NewWindowRequested");
  }
  HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken) override {
    return this->unimplemented("ICoreWebView2::remove_NewWindowRequested");
  }
  HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler *,
                                                     EventRegistrationToken *) override {
    return this->unimplemented("ICoreWebView2::add_DocumentTitleChanged");
  }
  HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken) override {
    return this->unimplemented("ICoreWebView2::remove_DocumentTitleChanged");
  }
  HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR *) override {
    return this->unimplemented("ICoreWebView2::get_DocumentTitle");
  }
  HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR, VARIANT *) override {
    return this->unimplemented("ICoreWebView2::AddHostObjectToScript");
  }
  HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR) override {
    return this->unimplemented("ICoreWebView2::RemoveHostObjectFromScript");
  }
  HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override {
    return this->unimplemented("ICoreWebView2::OpenDevToolsWindow");
  }
  HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
      ICoreWebView2ContainsFullScreenElementChangedEventHandler *, EventRegistrationToken *) override {
    return this->unimplemented("ICoreWebView2::add_ContainsFullScreenElementChanged");
  }
  HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventRegistrationToken) override {
    return this->unimplemented("ICoreWebView2::remove_ContainsFullScreenElementChanged");
  }
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL *) override {
    return this->unimplemented("ICoreWebView2::get_ContainsFullScreenElement");
  }
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler *,
                                                     EventRegistrationToken *) override {
    return this->unimplemented("ICoreWebView2::add_WebResourceRequested");
  }
  HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken) override {
    return this->unimplemented("ICoreWebView2::remove_WebResourceRequested");
  }
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(const LPCWSTR,
                                                          const COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override {
    return this->unimplemented("ICoreWebView2::AddWebResourceRequestedFilter");
  }
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(const LPCWSTR,
                                                             const COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override {
    return this->unimplemented("ICoreWebView2::RemoveWebResourceRequestedFilter");
  }
  HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler *,
                                                     EventRegistrationToken *) override {
    return this->unimplemented("ICoreWebView2::add_WindowCloseRequested");
  }
  HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken) override {
    return this->unimplemented("ICoreWebView2::remove_WindowCloseRequested");
  }
  HRESULT STDMETHODCALLTYPE add_WebResourceResponseReceived(ICoreWebView2WebResourceResponseReceivedEventHandler *,
                                                            EventRegistrationToken *) override {
    return this->unimplemented("ICoreWebView2_2::add_WebResourceResponseReceived");
  }
  HRESULT STDMETHODCALLTYPE remove_WebResourceResponseReceived(EventRegistrationToken) override {
    return this->unimplemented("ICoreWebView2_2::remove_WebResourceResponseReceived");
  }
  HRESULT STDMETHODCALLTYPE NavigateWithWebResourceRequest(ICoreWebView2WebResourceRequest *) override {
    return this->unimplemented("ICoreWebView2_2::NavigateWithWebResourceRequest");
  }
  HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(ICoreWebView2DOMContentLoadedEventHandler *,
                                                 EventRegistrationToken *) override {
    return this->unimplemented("ICoreWebView2_2::add_DOMContentLoaded");
  }
  HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(EventRegistrationToken) override {
    return this->unimplemented("ICoreWebView2_2::remove_DOMContentLoaded");
  }
  HRESULT STDMETHODCALLTYPE get_CookieManager(ICoreWebView2CookieManager **) override {
    return this->unimplemented("ICoreWebView2_2::get_CookieManager");
  }
  HRESULT STDMETHODCALLTYPE get_Environment(ICoreWebView2Environment **) override {
    return this->unimplemented("ICoreWebView2_2::get_Environment");
  }
  HRESULT STDMETHODCALLTYPE TrySuspend(ICoreWebView2TrySuspendCompletedHandler *) override {
    return this->unimplemented("ICoreWebView2_3::TrySuspend");
  }
  HRESULT STDMETHODCALLTYPE Resume() override { return this->unimplemented("ICoreWebView2_3::Resume"); }
  HRESULT STDMETHODCALLTYPE get_IsSuspended(BOOL *) override {
    return this->unimplemented("ICoreWebView2_3::get_IsSuspended");
  }
  HRESULT STDMETHODCALLTYPE SetVirtualHostNameToFolderMapping(LPCWSTR, LPCWSTR,
                                                              COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND) override {
    return this->unimplemented("ICoreWebView2_3::SetVirtualHostNameToFolderMapping");
  }
  HRESULT STDMETHODCALLTYPE ClearVirtualHostNameToFolderMapping(LPCWSTR) override {
    return this->unimplemented("ICoreWebView2_3::ClearVirtualHostNameToFolderMapping");
  }
  HRESULT STDMETHODCALLTYPE add_FrameCreated(ICoreWebView2FrameCreatedEventHandler *,
                                             EventRegistrationToken *) override {
    return this->unimplemented("ICoreWebView2_4::add_FrameCreated");
  }
  HRESULT STDMETHODCALLTYPE remove_FrameCreated(EventRegistrationToken) override {
    return this->unimplemented("ICoreWebView2_4::remove_FrameCreated");
  }
  HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler *,
                                                 EventRegistrationToken *) override {
    return this->unimplemented("ICoreWebView2_4::add_DownloadStarting");
  }
  HRESULT STDMETHODCALLTYPE remove_DownloadStarting(EventRegistrationToken) override {
    return this->unimplemented("ICoreWebView2_4::remove_DownloadStarting");
  }
};

template <typename Core>
class ICoreWebView2Settings8Stubs : public ICoreWebView2Settings8, public Core {
 public:
  using Core::Core;
  HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL *) override {
    return this->unimplemented("ICoreWebView2Settings::get_IsScriptEnabled");
  }
  HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL) override {
    return this->unimplemented("ICoreWebView2Settings::put_IsScriptEnabled");
  }
  HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL *) override {
    return this->unimplemented("ICoreWebView2Settings::get_IsWebMessageEnabled");
  }
  HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL) override {
    return this->unimplemented("ICoreWebView2Settings::put_IsWebMessageEnabled");
  }
  HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL *) override {
    return this->unimplemented("ICoreWebView2Settings::get_AreDefaultScriptDialogsEnabled");
  }
  HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL) override {
    return this->unimplemented("ICoreWebView2Settings::put_AreDefaultScriptDialogsEnabled");
  }
  HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL *) override {
    return this->unimplemented("ICoreWebView2Settings::get_IsStatusBarEnabled");
  }
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL) override {
    return this->unimplemented("ICoreWebView2Settings::put_IsStatusBarEnabled");
  }
  HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL *) override {
    return this->unimplemented("ICoreWebView2Settings::get_AreDevToolsEnabled");
  }
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL) override {
    return this->unimplemented("ICoreWebView2Settings::put_AreDevToolsEnabled");
  }
  HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL *) override {
    return this->unimplemented("ICoreWebView2Settings::get_AreDefaultContextMenusEnabled");
  }
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL) override {
    return this->unimplemented("ICoreWebView2Settings::put_AreDefaultContextMenusEnabled");
  }
  HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL *) override {
    return this->unimplemented("ICoreWebView2Settings::get_AreHostObjectsAllowed");
  }
  HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL) override {
    return this->unimplemented("ICoreWebView2Settings::put_AreHostObjectsAllowed");
  }
  HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL *) override {
    return this->unimplemented("ICoreWebView2Settings::get_IsZoomControlEnabled");
  }
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL) override {
    return this->unimplemented("ICoreWebView2Settings::put_IsZoomControlEnabled");
  }
  HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL *) override {
    return this->unimplemented("ICoreWebView2Settings::get_IsBuiltInErrorPageEnabled");
  }
  HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL) override {
    return this->unimplemented("ICoreWebView2Settings::put_IsBuiltInErrorPageEnabled");
  }
  HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR *) override {
    return this->unimplemented("ICoreWebView2Settings2::get_UserAgent");
  }
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR) override {
    return this->unimplemented("ICoreWebView2Settings2::put_UserAgent");
  }
  HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL *) override {
    return this->unimplemented("ICoreWebView2Settings3::get_AreBrowserAcceleratorKeysEnabled");
  }
  HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL) override {
    return this->unimplemented("ICoreWebView2Settings3::put_AreBrowserAcceleratorKeysEnabled");
  }
  HRESULT STDMETHODCALLTYPE get_IsPasswordAutosaveEnabled(BOOL *) override {
    return this->unimplemented("ICoreWebView2Settings4::get_IsPasswordAutosaveEnabled");
  }
  HRESULT STDMETHODCALLTYPE put_IsPasswordAutosaveEnabled(BOOL) override {
    return this->unimplemented("ICoreWebView2Settings4::put_IsPasswordAutosaveEnabled");
  }
  HRESULT STDMETHODCALLTYPE get_IsGeneralAutofillEnabled(BOOL *) override {
    return this->unimplemented("ICoreWebView2Settings4::get_IsGeneralAutofillEnabled");
  }
  HRESULT STDMETHODCALLTYPE put_IsGeneralAutofillEnabled(BOOL) override {
    return this->unimplemented("ICoreWebView2Settings4::put_IsGeneralAutofillEnabled");
  }
  HRESULT STDMETHODCALLTYPE get_IsPinchZoomEnabled(BOOL *) override {
    return this->unimplemented("ICoreWebView2Settings5::get_IsPinchZoomEnabled");
  }
  HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL) override {
    return this->unimplemented("ICoreWebView2Settings5::put_IsPinchZoomEnabled");
  }
  HRESULT STDMETHODCALLTYPE get_IsSwipeNavigationEnabled(BOOL *) override {
    return this->unimplemented("ICoreWebView2Settings6::get_IsSwipeNavigationEnabled");
  }
  HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL) override {
    return this->unimplemented("ICoreWebView2Settings6::put_IsSwipeNavigationEnabled");
  }
  HRESULT STDMETHODCALLTYPE get_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS *) override {
    return this->unimplemented("ICoreWebView2Settings7::get_HiddenPdfToolbarItems");
  }
  HRESULT STDMETHODCALLTYPE put_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS) override {
    return this->unimplemented("ICoreWebView2Settings7::put_HiddenPdfToolbarItems");
  }
  HRESULT STDMETHODCALLTYPE get_IsReputationCheckingRequired(BOOL *) override {
    return this->unimplemented("ICoreWebView2Settings8::get_IsReputationCheckingRequired");
  }
  HRESULT STDMETHODCALLTYPE put_IsReputationCheckingRequired(BOOL) override {
    return this->unimplemented("ICoreWebView2Settings8::put_IsReputationCheckingRequired");
  }
};

template <typename Core>
class ICoreWebView2DeferralStubs : public ICoreWebView2Deferral, public Core {
 public:
  using Core::Core;
  HRESULT STDMETHODCALLTYPE Complete() override { return this->unimplemented("ICoreWebView2Deferral::Complete"); }
};

template <typename Core>
class ICoreWebView2HttpRequestHeadersStubs : public ICoreWebView2HttpRequestHeaders, public Core {
 public:
  using Core::Core;
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR, LPWSTR *) override {
    return this->unimplemented("ICoreWebView2HttpRequestHeaders::GetHeader");
  }
  HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR, ICoreWebView2HttpHeadersCollectionIterator **) override {
    return this->unimplemented("ICoreWebView2HttpRequestHeaders::GetHeaders");
  }
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR, BOOL *) override {
    return this->unimplemented("ICoreWebView2HttpRequestHeaders::Contains");
  }
  HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR, LPCWSTR) override {
    return this->unimplemented("ICoreWebView2HttpRequestHeaders::SetHeader");
  }
  HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR) override {
    return this->unimplemented("ICoreWebView2HttpRequestHeaders::RemoveHeader");
  }
  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator **) override {
    return this->unimplemented("ICoreWebView2HttpRequestHeaders::GetIterator");
  }
};

template <typename Core>
class ICoreWebView2HttpResponseHeadersStubs : public ICoreWebView2HttpResponseHeaders, public Core {
 public:
  using Core::Core;
  HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR, LPCWSTR) override {
    return this->unimplemented("ICoreWebView2HttpResponseHeaders::AppendHeader");
  }
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR, BOOL *) override {
    return this->unimplemented("ICoreWebView2HttpResponseHeaders::Contains");
  }
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR, LPWSTR *) override {
    return this->unimplemented("ICoreWebView2HttpResponseHeaders::GetHeader");
  }
  HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR, ICoreWebView2HttpHeadersCollectionIterator **) override {
    return this->unimplemented("ICoreWebView2HttpResponseHeaders::GetHeaders");
  }
  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator **) override {
    return this->unimplemented("ICoreWebView2HttpResponseHeaders::GetIterator");
  }
};

template <typename Core>
class ICoreWebView2HttpHeadersCollectionIteratorStubs : public ICoreWebView2HttpHeadersCollectionIterator, public Core {
 public:
  using Core::Core;
  HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR *, LPWSTR *) override {
    return this->unimplemented("ICoreWebView2HttpHeadersCollectionIterator::GetCurrentHeader");
  }
  HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL *) override {
    return this->unimplemented("ICoreWebView2HttpHeadersCollectionIterator::get_HasCurrentHeader");
  }
  HRESULT STDMETHODCALLTYPE MoveNext(BOOL *) override {
    return this->unimplemented("ICoreWebView2HttpHeadersCollectionIterator::MoveNext");
  }
};

template <typename Core>
class ICoreWebView2WebResourceRequestStubs : public ICoreWebView2WebResourceRequest, public Core {
 public:
  using Core::Core;
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR *) override {
    return this->unimplemented("ICoreWebView2WebResourceRequest::get_Uri");
  }
  HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR) override {
    return this->unimplemented("ICoreWebView2WebResourceRequest::put_Uri");
  }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR *) override {
    return this->unimplemented("ICoreWebView2WebResourceRequest::get_Method");
  }
  HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR) override {
    return this->unimplemented("ICoreWebView2WebResourceRequest::put_Method");
  }
  HRESULT STDMETHODCALLTYPE get_Content(IStream **) override {
    return this->unimplemented("ICoreWebView2WebResourceRequest::get_Content");
  }
  HRESULT STDMETHODCALLTYPE put_Content(IStream *) override {
    return this->unimplemented("ICoreWebView2WebResourceRequest::put_Content");
  }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders **) override {
    return this->unimplemented("ICoreWebView2WebResourceRequest::get_Headers");
  }
};

template <typename Core>
class ICoreWebView2WebResourceResponseStubs : public ICoreWebView2WebResourceResponse, public Core {
 public:
  using Core::Core;
  HRESULT STDMETHODCALLTYPE get_Content(IStream **) override {
    return this->unimplemented("ICoreWebView2WebResourceResponse::get_Content");
  }
  HRESULT STDMETHODCALLTYPE put_Content(IStream *) override {
    return this->unimplemented("ICoreWebView2WebResourceResponse::put_Content");
  }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders **) override {
    return this->unimplemented("ICoreWebView2WebResourceResponse::get_Headers");
  }
  HRESULT STDMETHODCALLTYPE get_StatusCode(int *) override {
    return this->unimplemented("ICoreWebView2WebResourceResponse::get_StatusCode");
  }
  HRESULT STDMETHODCALLTYPE put_StatusCode(int) override {
    return this->unimplemented("ICoreWebView2WebResourceResponse::put_StatusCode");
  }
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR *) override {
    return this->unimplemented("ICoreWebView2WebResourceResponse::get_ReasonPhrase");
  }
  HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR) override {
    return this->unimplemented("ICoreWebView2WebResourceResponse::put_ReasonPhrase");
  }
};

template <typename Core>
class ICoreWebView2WebResourceRequestedEventArgsStubs : public ICoreWebView2WebResourceRequestedEventArgs, public Core {
 public:
  using Core::Core;
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest **) override {
    return this->unimplemented("ICoreWebView2WebResourceRequestedEventArgs::get_Request");
  }
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse **) override {
    return this->unimplemented("ICoreWebView2WebResourceRequestedEventArgs::get_Response");
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse *) override {
    return this->unimplemented("ICoreWebView2WebResourceRequestedEventArgs::put_Response");
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral **) override {
    return this->unimplemented("ICoreWebView2WebResourceRequestedEventArgs::GetDeferral");
  }
  HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT *) override {
    return this->unimplemented("ICoreWebView2WebResourceRequestedEventArgs::get_ResourceContext");
  }
};

template <typename Core>
class ICoreWebView2NavigationStartingEventArgsStubs : public ICoreWebView2NavigationStartingEventArgs, public Core {
 public:
  using Core::Core;
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR *) override {
    return this->unimplemented("ICoreWebView2NavigationStartingEventArgs::get_Uri");
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL *) override {
    return this->unimplemented("ICoreWebView2NavigationStartingEventArgs::get_IsUserInitiated");
  }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL *) override {
    return this->unimplemented("ICoreWebView2NavigationStartingEventArgs::get_IsRedirected");
  }
  HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders **) override {
    return this->unimplemented("ICoreWebView2NavigationStartingEventArgs::get_RequestHeaders");
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL *) override {
    return this->unimplemented("ICoreWebView2NavigationStartingEventArgs::get_Cancel");
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL) override {
    return this->unimplemented("ICoreWebView2NavigationStartingEventArgs::put_Cancel");
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64 *) override {
    return this->unimplemented("ICoreWebView2NavigationStartingEventArgs::get_NavigationId");
  }
};

template <typename Core>
class ICoreWebView2NavigationCompletedEventArgs2Stubs : public ICoreWebView2NavigationCompletedEventArgs2, public Core {
 public:
  using Core::Core;
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL *) override {
    return this->unimplemented("ICoreWebView2NavigationCompletedEventArgs::get_IsSuccess");
  }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS *) override {
    return this->unimplemented("ICoreWebView2NavigationCompletedEventArgs::get_WebErrorStatus");
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64 *) override {
    return this->unimplemented("ICoreWebView2NavigationCompletedEventArgs::get_NavigationId");
  }
  HRESULT STDMETHODCALLTYPE get_HttpStatusCode(int *) override {
    return this->unimplemented("ICoreWebView2NavigationCompletedEventArgs2::get_HttpStatusCode");
  }
};

template <typename Core>
class ICoreWebView2ContentLoadingEventArgsStubs : public ICoreWebView2ContentLoadingEventArgs, public Core {
 public:
  using Core::Core;
  HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL *) override {
    return this->unimplemented("ICoreWebView2ContentLoadingEventArgs::get_IsErrorPage");
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64 *) override {
    return this->unimplemented("ICoreWebView2ContentLoadingEventArgs::get_NavigationId");
  }
};

template <typename Core>
class ICoreWebView2SourceChangedEventArgsStubs : public ICoreWebView2SourceChangedEventArgs, public Core {
 public:
  using Core::Core;
  HRESULT STDMETHODCALLTYPE get_IsNewDocument(BOOL *) override {
    return this->unimplemented("ICoreWebView2SourceChangedEventArgs::get_IsNewDocument");
  }
};

template <typename Core>
class ICoreWebView2DOMContentLoadedEventArgsStubs : public ICoreWebView2DOMContentLoadedEventArgs, public Core {
 public:
  using Core::Core;
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64 *) override {
    return this->unimplemented("ICoreWebView2DOMContentLoadedEventArgs::get_NavigationId");
  }
};

template <typename Core>
class ICoreWebView2NewWindowRequestedEventArgsStubs : public ICoreWebView2NewWindowRequestedEventArgs, public Core {
 public:
  using Core::Core;
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR *) override {
    return this->unimplemented("ICoreWebView2NewWindowRequestedEventArgs::get_Uri");
  }
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2 *) override {
    return this->unimplemented("ICoreWebView2NewWindowRequestedEventArgs::put_NewWindow");
  }
  HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2 **) override {
    return this->unimplemented("ICoreWebView2NewWindowRequestedEventArgs::get_NewWindow");
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL) override {
    return this->unimplemented("ICoreWebView2NewWindowRequestedEventArgs::put_Handled");
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL *) override {
    return this->unimplemented("ICoreWebView2NewWindowRequestedEventArgs::get_Handled");
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL *) override {
    return this->unimplemented("ICoreWebView2NewWindowRequestedEventArgs::get_IsUserInitiated");
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral **) override {
    return this->unimplemented("ICoreWebView2NewWindowRequestedEventArgs::GetDeferral");
  }
  HRESULT STDMETHODCALLTYPE get_WindowFeatures(ICoreWebView2WindowFeatures **) override {
    return this->unimplemented("ICoreWebView2NewWindowRequestedEventArgs::get_WindowFeatures");
  }
};

template <typename Core>
class ICoreWebView2WebMessageReceivedEventArgsStubs : public ICoreWebView2WebMessageReceivedEventArgs, public Core {
 public:
  using Core::Core;
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR *) override {
    return this->unimplemented("ICoreWebView2WebMessageReceivedEventArgs::get_Source");
  }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR *) override {
    return this->unimplemented("ICoreWebView2WebMessageReceivedEventArgs::get_WebMessageAsJson");
  }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR *) override {
    return this->unimplemented("ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString");
  }
};

template <typename Core>
class ICoreWebView2ProcessFailedEventArgsStubs : public ICoreWebView2ProcessFailedEventArgs, public Core {
 public:
  using Core::Core;
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND *) override {
    return this->unimplemented("ICoreWebView2ProcessFailedEventArgs::get_ProcessFailedKind");
  }
};

template <typename Core>
class ICoreWebView2ScriptDialogOpeningEventArgsStubs : public ICoreWebView2ScriptDialogOpeningEventArgs, public Core {
 public:
  using Core::Core;
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR *) override {
    return this->unimplemented("ICoreWebView2ScriptDialogOpeningEventArgs::get_Uri");
  }
  HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_SCRIPT_DIALOG_KIND *) override {
    return this->unimplemented("ICoreWebView2ScriptDialogOpeningEventArgs::get_Kind");
  }
  HRESULT STDMETHODCALLTYPE get_Message(LPWSTR *) override {
    return this->unimplemented("ICoreWebView2ScriptDialogOpeningEventArgs::get_Message");
  }
  HRESULT STDMETHODCALLTYPE Accept() override {
    return this->unimplemented("ICoreWebView2ScriptDialogOpeningEventArgs::Accept");
  }
  HRESULT STDMETHODCALLTYPE get_DefaultText(LPWSTR *) override {
    return this->unimplemented("ICoreWebView2ScriptDialogOpeningEventArgs::get_DefaultText");
  }
  HRESULT STDMETHODCALLTYPE get_ResultText(LPWSTR *) override {
    return this->unimplemented("ICoreWebView2ScriptDialogOpeningEventArgs::get_ResultText");
  }
  HRESULT STDMETHODCALLTYPE put_ResultText(LPCWSTR) override {
    return this->unimplemented("ICoreWebView2ScriptDialogOpeningEventArgs::put_ResultText");
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral **) override {
    return this->unimplemented("ICoreWebView2ScriptDialogOpeningEventArgs::GetDeferral");
  }
};

template <typename Core>
class ICoreWebView2DownloadStartingEventArgsStubs : public ICoreWebView2DownloadStartingEventArgs, public Core {
 public:
  using Core::Core;
  HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation **) override {
    return this->unimplemented("ICoreWebView2DownloadStartingEventArgs::get_DownloadOperation");
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL *) override {
    return this->unimplemented("ICoreWebView2DownloadStartingEventArgs::get_Cancel");
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL) override {
    return this->unimplemented("ICoreWebView2DownloadStartingEventArgs::put_Cancel");
  }
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR *) override {
    return this->unimplemented("ICoreWebView2DownloadStartingEventArgs::get_ResultFilePath");
  }
  HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR) override {
    return this->unimplemented("ICoreWebView2DownloadStartingEventArgs::put_ResultFilePath");
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL *) override {
    return this->unimplemented("ICoreWebView2DownloadStartingEventArgs::get_Handled");
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL) override {
    return this->unimplemented("ICoreWebView2DownloadStartingEventArgs::put_Handled");
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral **) override {
    return this->unimplemented("ICoreWebView2DownloadStartingEventArgs::GetDeferral");
  }
};

template <typename Core>
class ICoreWebView2DownloadOperationStubs : public ICoreWebView2DownloadOperation, public Core {
 public:
  using Core::Core;
  HRESULT STDMETHODCALLTYPE add_BytesReceivedChanged(ICoreWebView2BytesReceivedChangedEventHandler *,
                                                     EventRegistrationToken *) override {
    return this->unimplemented("ICoreWebView2DownloadOperation::add_BytesReceivedChanged");
  }
  HRESULT STDMETHODCALLTYPE remove_BytesReceivedChanged(EventRegistrationToken) override {
    return this->unimplemented("ICoreWebView2DownloadOperation::remove_BytesReceivedChanged");
  }
  HRESULT STDMETHODCALLTYPE add_EstimatedEndTimeChanged(ICoreWebView2EstimatedEndTimeChangedEventHandler *,
                                                        EventRegistrationToken *) override {
    return this->unimplemented("ICoreWebView2DownloadOperation::add_EstimatedEndTimeChanged");
  }
  HRESULT STDMETHODCALLTYPE remove_EstimatedEndTimeChanged(EventRegistrationToken) override {
    return this->unimplemented("ICoreWebView2DownloadOperation::remove_EstimatedEndTimeChanged");
  }
  HRESULT STDMETHODCALLTYPE add_StateChanged(ICoreWebView2StateChangedEventHandler *,
                                             EventRegistrationToken *) override {
    return this->unimplemented("ICoreWebView2DownloadOperation::add_StateChanged");
  }
  HRESULT STDMETHODCALLTYPE remove_StateChanged(EventRegistrationToken) override {
    return this->unimplemented("ICoreWebView2DownloadOperation::remove_StateChanged");
  }
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR *) override {
    return this->unimplemented("ICoreWebView2DownloadOperation::get_Uri");
  }
  HRESULT STDMETHODCALLTYPE get_ContentDisposition(LPWSTR *) override {
    return this->unimplemented("ICoreWebView2DownloadOperation::get_ContentDisposition");
  }
  HRESULT STDMETHODCALLTYPE get_MimeType(LPWSTR *) override {
    return this->unimplemented("ICoreWebView2DownloadOperation::get_MimeType");
  }
  HRESULT STDMETHODCALLTYPE get_TotalBytesToReceive(INT64 *) override {
    return this->unimplemented("ICoreWebView2DownloadOperation::get_TotalBytesToReceive");
  }
  HRESULT STDMETHODCALLTYPE get_BytesReceived(INT64 *) override {
    return this->unimplemented("ICoreWebView2DownloadOperation::get_BytesReceived");
  }
  HRESULT STDMETHODCALLTYPE get_EstimatedEndTime(LPWSTR *) override {
    return this->unimplemented("ICoreWebView2DownloadOperation::get_EstimatedEndTime");
  }
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR *) override {
    return this->unimplemented("ICoreWebView2DownloadOperation::get_ResultFilePath");
  }
  HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_DOWNLOAD_STATE *) override {
    return this->unimplemented("ICoreWebView2DownloadOperation::get_State");
  }
  HRESULT STDMETHODCALLTYPE get_InterruptReason(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON *) override {
    return this->unimplemented("ICoreWebView2DownloadOperation::get_InterruptReason");
  }
  HRESULT STDMETHODCALLTYPE Cancel() override { return this->unimplemented("ICoreWebView2DownloadOperation::Cancel"); }
  HRESULT STDMETHODCALLTYPE Pause() override { return this->unimplemented("ICoreWebView2DownloadOperation::Pause"); }
  HRESULT STDMETHODCALLTYPE Resume() override { return this->unimplemented("ICoreWebView2DownloadOperation::Resume"); }
  HRESULT STDMETHODCALLTYPE get_CanResume(BOOL *) override {
    return this->unimplemented("ICoreWebView2DownloadOperation::get_CanResume");
  }
};

template <typename Core>
class ICoreWebView2BrowserProcessExitedEventArgsStubs : public ICoreWebView2BrowserProcessExitedEventArgs, public Core {
 public:
  using Core::Core;
  HRESULT STDMETHODCALLTYPE get_BrowserProcessExitKind(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND *) override {
    return this->unimplemented("ICoreWebView2BrowserProcessExitedEventArgs::get_BrowserProcessExitKind");
  }
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32 *) override {
    return this->unimplemented("ICoreWebView2BrowserProcessExitedEventArgs::get_BrowserProcessId");
  }
};

}  // namespace qorvane::stand_in
