// What a projector casts: red where the projected texture coordinate lies in the middle fifth of the image, nothing
// elsewhere, drawn over the receiver.
Shader "Test/ProjectedSquare" {
    SubShader {
        Tags { "Queue" = "Transparent" }
        Pass {
            Cull Off
            ZWrite Off
            ZTest LEqual
            Offset -1, -1
            Program "vp" {
                SubProgram {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Projector;
varying highp vec4 xlv_PROJ;
void main() {
  xlv_PROJ = _Projector * _glesVertex;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
varying highp vec4 xlv_PROJ;
void main() {
  if (xlv_PROJ.w <= 0.0) discard;
  highp vec2 uv = xlv_PROJ.xy / xlv_PROJ.w;
  if (uv.x < 0.4 || uv.x > 0.6 || uv.y < 0.4 || uv.y > 0.6) discard;
  gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0);
}
#endif
"
                }
            }
        }
    }
}
