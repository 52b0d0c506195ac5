// The camera's depth texture drawn by replacement: each opaque surface writes its eye distance (a fraction of
// the far plane's) packed into the four channels. Cutout surfaces leave out what their alpha cuts away.
Shader "Hidden/Camera-DepthTexture" {
	Properties {
		_MainTex ("", 2D) = "white" {}
		_Cutoff ("", Float) = 0.5
		_Color ("", Color) = (1,1,1,1)
	}
	SubShader {
		Tags { "RenderType" = "Opaque" }
		Pass {
			Program "vp" {
				SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
uniform vec4 _ProjectionParams;
varying mediump float xlv_DEPTH;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  // The eye distance scaled to [0, 1] between the camera and its far plane.
  xlv_DEPTH = gl_Position.w * _ProjectionParams.w;
}
#endif
#ifdef FRAGMENT
// A value in [0, 1) kept to 8 bits a channel over four channels.
lowp vec4 PackDepth(mediump float v) {
  mediump vec4 enc = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * v);
  enc -= enc.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
  return enc;
}
varying mediump float xlv_DEPTH;
void main() { gl_FragColor = PackDepth(min(xlv_DEPTH, 0.999)); }
#endif
"
				}
			}
		}
	}
	SubShader {
		Tags { "RenderType" = "TransparentCutout" }
		Pass {
			Program "vp" {
				SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
uniform vec4 _ProjectionParams;
attribute vec4 _glesMultiTexCoord0;
varying mediump float xlv_DEPTH;
varying mediump vec2 xlv_UV;
void main() {
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
  // The eye distance scaled to [0, 1] between the camera and its far plane.
  xlv_DEPTH = gl_Position.w * _ProjectionParams.w;
}
#endif
#ifdef FRAGMENT
// A value in [0, 1) kept to 8 bits a channel over four channels.
lowp vec4 PackDepth(mediump float v) {
  mediump vec4 enc = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * v);
  enc -= enc.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
  return enc;
}
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform lowp float _Cutoff;
varying mediump float xlv_DEPTH;
varying mediump vec2 xlv_UV;
void main() {
  if (texture2D(_MainTex, xlv_UV).a * _Color.a < _Cutoff)
    discard;
  gl_FragColor = PackDepth(min(xlv_DEPTH, 0.999));
}
#endif
"
				}
			}
		}
	}
	Fallback Off
}
