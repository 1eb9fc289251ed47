// peer_llvmpipe.cpp -- the benchmark's scene drawn by Mesa's llvmpipe through OSMesa, with
// OpenGL 1.x fixed function: a peer to set beside frame-bench's figures.
//
//   peer-llvmpipe [--threads N] [--seconds S] [--size WxH] [--triangles N] [--media DIR]
//   peer-llvmpipe --out FILE [--pose x,y,z,yaw,pitch] [--size WxH] [--triangles N] [--media DIR]
//
// The same meshes (the room cut as frame-bench cuts it for --triangles), texels, camera poses
// and projection as the software device, into R5G6B5
// colour with a 16-bit depth buffer, bilinear filtering, one glFinish a frame. --threads sets
// LP_NUM_THREADS: llvmpipe's rasterizer threads, 0 drawing on the calling thread alone. --out
// writes the picture of one pose (the start pose unless --pose says) instead of measuring.
#include <GL/gl.h>
#include <GL/osmesa.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/form1.h"
#include "bench/median_frame.h"
#include "platform/command_line.h"
#include "platform/d3dx8.h"
#include "platform/media/bitmap.h"
#include "platform/media/png.h"
#include "platform/paths.h"
#include "platform/picture_size.h"
#include "platform/program_start.h"
#include "platform/soft/capture_target.h"
#include "platform/soft/soft_d3dx.h"
#include "scene/render.h"
#include "tools/camera_pose.h"
#include "tools/command_line.h"
#include "tools/harness.h"
#include "tools/room_grid.h"

namespace {

struct Options {
  int threads = 1;
  double seconds = 1.0;
  int width = platform::kDefaultWidth, height = platform::kDefaultHeight;
  int room_cells = 1;
  std::string media;
  std::string out;
  tools::CameraPose pose = tools::kBenchmarkPoses[0];
};

// Reads the command line into `options`: empty when there is a scene to draw, else the
// status to end with (--help, or a refusal).
std::optional<int> ReadOptions(int argc, char** argv, Options& options) {
  options.media = platform::MediaDir(argv[0]);
  const platform::CommandLine line{
      "peer-llvmpipe",
      "[--threads N] [--seconds S] [--size WxH] [--triangles N]\n"
      " [--media DIR]\n"
      "--out FILE [--pose x,y,z,yaw,pitch] [--size WxH] [--triangles N]\n"
      " [--media DIR]",
      {
          {"threads", "N",
           "llvmpipe's threads, 0 (the calling thread alone) to 256\n(default " +
               std::to_string(options.threads) + ")",
           platform::WholeNumber(options.threads, 0, 256)},
          {"seconds", "S",
           "how long each pose is measured, more than 0 and at most 3600\n(default " +
               platform::NumberText(options.seconds) + ")",
           platform::Number(options.seconds, 0, 3600, true)},
          {"size", "WxH",
           "the picture, 1 to 4096 a side (default " + platform::DefaultSizeText() + ")",
           platform::Size(options.width, options.height)},
          {"triangles", "N", "about N triangles, 24 to 120000, as frame-bench's (default 24)",
           tools::TrianglesValue(options.room_cells)},
          {"media", "DIR",
           "the folder of the five media files (default: beside the peer,\n"
           "else ../share/walkthrough from it)",
           platform::Text(options.media, "a folder")},
          {"out", "FILE", "write the picture of one pose as PNG instead of measuring",
           platform::Text(options.out, "a file")},
          {"pose", "x,y,z,yaw,pitch", "the pose --out draws (default: the start pose)",
           tools::PoseValue([&options](const tools::CameraPose& pose) { options.pose = pose; })},
      },
      "Exit status: 0 done, 1 no llvmpipe or a failure while drawing, 2 a command line\n"
      "refused.\n",
  };
  return platform::ReadArguments(line, argc, argv);
}

// The device's projection maps depth onto 0 ... 1 (clip z from 0 to w); OpenGL clips z from
// -w to w. This takes z to 2z - w, so both clip at the same planes and store the same depth.
constexpr GLfloat kDepthRangeToGl[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1};

// The device's own texels, so the filters start from the same colours.
GLuint LoadTexture(const std::string& path) {
  const platform::media::Image image = platform::media::LoadBitmapFile(path);
  const platform::soft::TextureImage texture =
      platform::soft::MakeTextureImage(image.width, image.height, image.argb);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
  // Row 0 of the image is v = 0, as the device reads it.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1 << texture.log2_width, 1 << texture.log2_height, 0,
               GL_RGB, GL_UNSIGNED_SHORT_5_6_5, texture.texels.data());
  return name;
}

struct Mesh {
  std::vector<scene::MeshVertex> vertices;
  std::vector<GLushort> indices;  // from 0, the base vertex index applied
};

template <class Vertices, class Indices>
Mesh MakeMesh(const Vertices& vertices, const Indices& indices) {
  Mesh mesh{{vertices.begin(), vertices.end()}, {}};
  for (const auto index : indices)
    mesh.indices.push_back(static_cast<GLushort>(static_cast<std::uint16_t>(index) - 1));
  return mesh;
}

void DrawTriangles(const Mesh& mesh, const scene::IndexedRange& range) {
  glVertexPointer(3, GL_FLOAT, scene::kMeshVertexStride, &mesh.vertices[0].x);
  glTexCoordPointer(2, GL_FLOAT, scene::kMeshVertexStride, &mesh.vertices[0].tu);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(3 * range.triangles), GL_UNSIGNED_SHORT,
                 mesh.indices.data() + range.start_index);
}

struct Scene {
  Mesh room, cube;
  scene::RoomDraws room_draws;
  float aspect;
  GLuint cube_texture, floor_texture, wall_texture;
};

// One frame as the program's render step draws it: projection, clear, room, cube.
void DrawFrame(const Scene& scene, const platform::D3DMATRIX& view) {
  platform::D3DMATRIX projection;
  platform::D3DXMatrixPerspectiveFovLH(projection, scene::kFieldOfView, scene.aspect,
                                       scene::kNearPlane, scene::kFarPlane);
  // The device's row-vector matrices are OpenGL's column-vector ones, read in OpenGL's order.
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(kDepthRangeToGl);
  glMultMatrixf(&projection.m[0][0]);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(&view.m[0][0]);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glBindTexture(GL_TEXTURE_2D, scene.floor_texture);
  DrawTriangles(scene.room, scene.room_draws.floor);
  glBindTexture(GL_TEXTURE_2D, scene.wall_texture);
  DrawTriangles(scene.room, scene.room_draws.walls);
  glBindTexture(GL_TEXTURE_2D, scene.floor_texture);
  DrawTriangles(scene.room, scene.room_draws.ceiling);
  glBindTexture(GL_TEXTURE_2D, scene.cube_texture);
  DrawTriangles(scene.cube, {1, scene::kMeshVertexCount, 0, 12});
  glFinish();
}

// The view matrix of a pose, made by the program's own camera update.
platform::D3DMATRIX ViewOf(app::Form1& form, const tools::CameraPose& pose) {
  tools::ShowPose(form, pose);
  return form.MatView;
}

}  // namespace

int main(int argc, char** argv) {
  const platform::ProgramStart start(argc, argv, "peer-llvmpipe");
  Options options;
  if (const std::optional<int> end = ReadOptions(argc, argv, options)) return *end;

  // llvmpipe reads its thread count once, when the first context makes its screen.
  setenv("LP_NUM_THREADS", std::to_string(options.threads).c_str(), 1);
  setenv("GALLIUM_DRIVER", "llvmpipe", 0);
  // R5G6B5 is its own format to OSMesa: GL_RGB with 5-6-5 pixels is refused at MakeCurrent.
  OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGB_565, 16, 0, 0, nullptr);
  std::vector<std::uint16_t> pixels(static_cast<std::size_t>(options.width) * options.height);
  if (!context || !OSMesaMakeCurrent(context, pixels.data(), GL_UNSIGNED_SHORT_5_6_5, options.width,
                                     options.height)) {
    std::fprintf(stderr, "peer-llvmpipe: no R5G6B5 OSMesa context with a 16-bit depth buffer\n");
    return 1;
  }
  OSMesaPixelStore(OSMESA_Y_UP, 0);  // row 0 at the top, as the device's pictures
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (!renderer || !std::strstr(renderer, "llvmpipe")) {
    std::fprintf(stderr, "peer-llvmpipe: the renderer is %s, not llvmpipe\n",
                 renderer ? renderer : "unknown");
    return 1;
  }

  // The program itself, headless, gives the geometry and the camera.
  tools::Harness harness(options.media);
  app::Form1& form = harness.form();
  Scene scene{};
  try {
    harness.Init();
    scene.cube_texture = LoadTexture(options.media + "/UVMAP.bmp");
    scene.floor_texture = LoadTexture(options.media + "/floor.bmp");
    scene.wall_texture = LoadTexture(options.media + "/stucco8.bmp");
  } catch (const platform::Error& error) {
    std::fprintf(stderr, "peer-llvmpipe: set-up failed: %s\n", error.what());
    return 1;
  }
  if (options.room_cells > 1) {
    const tools::RoomGrid grid = tools::CutRoom(form.RoomVertices, options.room_cells);
    scene.room = MakeMesh(grid.vertices, grid.indices);
    scene.room_draws = grid.draws;
  } else {
    scene.room = MakeMesh(form.RoomVertices, form.RoomIndices);
    scene.room_draws = form.RoomDraws;
  }
  scene.cube = MakeMesh(form.CubeVertices, form.CubeIndices);
  scene.aspect = static_cast<float>(options.width) / static_cast<float>(options.height);

  glViewport(0, 0, options.width, options.height);
  glDisable(GL_DITHER);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glClearColor(0, 0, 1, 1);  // the device's pure blue
  glClearDepth(1);
  glEnable(GL_TEXTURE_2D);
  // The lit colour is the full ambient white, so modulating leaves the texel as it is.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);

  int status = 0;
  if (!options.out.empty()) {
    DrawFrame(scene, ViewOf(form, options.pose));
    const platform::soft::Frame frame{options.width, options.height, pixels};
    const std::string error = platform::media::WritePng(frame, options.out);
    if (!error.empty()) {
      std::fprintf(stderr, "peer-llvmpipe: cannot write %s\n", error.c_str());
      status = 1;
    } else {
      std::printf("wrote %s\n", options.out.c_str());
    }
  } else {
    const int threads = options.threads;
    const char* plural = threads == 1 ? "" : "s";
    std::printf(
        "# %d x %d, %ld triangles, R5G6B5 with 16-bit depth, %s, LP_NUM_THREADS=%d, median of "
        "10 batches over %.1f s a pose\n",
        options.width, options.height, tools::SceneTriangles(options.room_cells), renderer, threads,
        options.seconds);
    double sum_ms = 0;
    for (const tools::CameraPose& pose : tools::kBenchmarkPoses) {
      const platform::D3DMATRIX view = ViewOf(form, pose);
      const double ms =
          bench::MedianFrameMs(options.seconds, [&scene, &view] { DrawFrame(scene, view); });
      sum_ms += ms;
      std::printf("llvmpipe/%d-thread%s/%s %.0f fps (%.3f ms a frame)\n", threads, plural,
                  pose.name, 1000 / ms, ms);
      std::fflush(stdout);
    }
    const double ms = sum_ms / std::size(tools::kBenchmarkPoses);
    std::printf("llvmpipe/%d-thread%s/overall %.0f fps (%.3f ms a frame)\n", threads, plural,
                1000 / ms, ms);
  }
  OSMesaDestroyContext(context);
  return status;
}
