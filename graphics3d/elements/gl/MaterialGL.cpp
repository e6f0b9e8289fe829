// GL side of materials and lights: kept apart so that the element core needs no GL.
#include "graphics3d/elements/ElementMesh.h"
#include "graphics3d/elements/Material.h"

#include <GL/gl.h>

namespace {
const GLfloat LightAmbient[4] = {0, 0, 0, 1};
const GLfloat LightSpecular[4] = {1, 1, 1, 1};
}  // namespace

void TMaterial::Apply() const {
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, Ambient.data());
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, Diffuse.data());
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, Specular.data());
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, Emission.data());
  glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, Shininess);
  // Blending follows the material's Alpha and not the alphas of the colours. Both branches set the
  // state, since GL would otherwise keep it from the material applied before.
  if (Alpha != 1.0f) {
    glEnable(GL_BLEND);
    glEnable(GL_ALPHA_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
  }
  if (Texture)
    glEnable(GL_TEXTURE_2D);
  else
    glDisable(GL_TEXTURE_2D);
}

void TLight::Apply() {
  const GLenum L = GLenum(GL_LIGHT0 + Number);
  // With w = 0 GL takes the position as a direction, with w = 1 as a point.
  Position[3] = Positional ? 1.0f : 0.0f;
  glLightfv(L, GL_AMBIENT, LightAmbient);
  glLightfv(L, GL_SPECULAR, LightSpecular);
  glLighti(L, GL_SPOT_CUTOFF, SpotCutoff);
  glLightfv(L, GL_DIFFUSE, Colour.data());
  // GL transforms position and spot direction by the modelview matrix current at these calls, so
  // the caller must set that matrix first.
  glLightfv(L, GL_POSITION, Position.data());
  glLightfv(L, GL_SPOT_DIRECTION, SpotDirection.data());
}

namespace {
void DeleteList(uint32_t List) { glDeleteLists(GLuint(List), 1); }
}  // namespace

// The hook is global and needs a current GL context whenever it runs.
void InstallMeshDisplayListDeleter() { MeshDisplayListDeleter = &DeleteList; }
