// BundleFileWriter: makes bundle files, the client's header followed by the
// engine's bundle body, from a header and a body or from a small text
// description, one item per line ("#" starts a comment):
//   name NAME                    the bundle's name in the engine (required)
//   special none|material|texture|atlas
//   option N                     the header's option flags
//   dep NAME PATH                a dependency, in order
//   scene                        a streamed-scene bundle
//   pad N                        N padding bytes in the body
//   prefab NAME | texture NAME W H | sprite NAME TEXTURE [ALPHA]
//   atlas NAME SPRITE... | material NAME SHADER
//   clip NAME LENGTH [default|once|loop|pingpong|clampforever]
//                                a clip and its wrap mode (default without)
//   event TIME METHOD [TEXT]     an event of the clip before it: at TIME
//                                seconds the method is called with TEXT
//   generic NAME TEXT...         an asset, in order
//   audio NAME LENGTH            an audio clip of LENGTH seconds
//   mixer NAME GROUP...          an audio mixer and its group paths
//                                ("Master", "Master/UI")
//   mesh NAME X,Y,Z;... A,B,C;... [CX,CY,CZ EX,EY,EZ]
//                                a mesh asset: its vertices, its triangles
//                                (three vertex indices each) and its bounds
//                                (centre, extents; without them the box of
//                                the vertices the triangles use)
//   font NAME SIZE PATH [BYTES]  a font of its own size SIZE from the font
//                                file at PATH (only its first BYTES bytes)
//   node PATH [rect] [inactive] [static] [layer=N] TYPE{KEY=VALUE;...}...
//                                a scene object of the last prefab ("." its
//                                root), with components and their settings
//                                (TemplateComponents.h: a setting may name
//                                nodes of the prefab by path, or a mesh or
//                                material by name); a setting KEY<FILE
//                                takes the text of FILE, beside the
//                                description, as its value
// The pack tool's "bundle" command and the tests use it.
#pragma once

#include "platform/engine/AssetBundleFormat.h"
#include "resources/KTAssetBundleHeader.h"

#include <cstdint>
#include <string>
#include <vector>

class BundleFileWriter
{
public:
    static std::vector<std::uint8_t> Write(const KTAssetBundleHeader& header, const Ostrel::BundleBody& body);
    // std::invalid_argument naming the line for a description it cannot read.
    // Files that settings name are found in folder (the working folder when
    // empty).
    static std::vector<std::uint8_t> FromDescription(const std::string& description,
                                                     const std::string& folder = {});
};
