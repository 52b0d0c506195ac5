// The camera's depth-and-normals texture drawn by replacement: each opaque surface writes its view-space normal
// in the first two channels and its eye distance (a fraction of the far plane's) in the last two.
Shader "Hidden/Camera-DepthNormalTexture" {
	SubShader {
		Tags { "RenderType" = "Opaque" }
		Pass {
			Program "vp" {
				SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_modelview0;
uniform vec4 _ProjectionParams;
varying mediump vec4 xlv_NORMALDEPTH;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_NORMALDEPTH.xyz = normalize(mat3(glstate_matrix_modelview0) * _glesNormal);
  xlv_NORMALDEPTH.w = gl_Position.w * _ProjectionParams.w;
}
#endif
#ifdef FRAGMENT
// The view-space normal's x and y in two channels (its z is towards the eye) and the depth in the other two.
lowp vec4 PackDepthNormal(mediump float depth, mediump vec3 n) {
  mediump vec2 enc = n.xy * 0.5 + 0.5;
  mediump vec2 d = fract(vec2(1.0, 255.0) * depth);
  d.x -= d.y / 255.0;
  return vec4(enc, d);
}
varying mediump vec4 xlv_NORMALDEPTH;
void main() { gl_FragColor = PackDepthNormal(min(xlv_NORMALDEPTH.w, 0.999), normalize(xlv_NORMALDEPTH.xyz)); }
#endif
"
				}
			}
		}
	}
	Fallback Off
}
