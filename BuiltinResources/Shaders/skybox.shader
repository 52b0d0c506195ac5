// Six textures on the faces of a cube around the eye, tinted; the sky draws face i with pass i, in the order
// of the properties.
Shader "RenderFX/Skybox" {
	Properties {
		_Tint ("Tint Color", Color) = (0.5,0.5,0.5,0.5)
		_FrontTex ("Front (+Z)", 2D) = "white" {}
		_BackTex ("Back (-Z)", 2D) = "white" {}
		_LeftTex ("Left (+X)", 2D) = "white" {}
		_RightTex ("Right (-X)", 2D) = "white" {}
		_UpTex ("Up (+Y)", 2D) = "white" {}
		_DownTex ("Down (-Y)", 2D) = "white" {}
	}
	SubShader {
		Tags { "Queue" = "Background" "RenderType" = "Background" }
		Cull Off ZWrite Off Fog { Mode Off }
		Pass {
			Program "vp" {
				SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
varying mediump vec2 xlv_UV;
void main() {
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _FrontTex;
uniform lowp vec4 _Tint;
varying mediump vec2 xlv_UV;
// A tint of 0.5 keeps the texture as it is.
void main() { gl_FragColor = vec4(texture2D(_FrontTex, xlv_UV).rgb * _Tint.rgb * 2.0, 1.0); }
#endif
"
				}
			}
		}
		Pass {
			Program "vp" {
				SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
varying mediump vec2 xlv_UV;
void main() {
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _BackTex;
uniform lowp vec4 _Tint;
varying mediump vec2 xlv_UV;
// A tint of 0.5 keeps the texture as it is.
void main() { gl_FragColor = vec4(texture2D(_BackTex, xlv_UV).rgb * _Tint.rgb * 2.0, 1.0); }
#endif
"
				}
			}
		}
		Pass {
			Program "vp" {
				SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
varying mediump vec2 xlv_UV;
void main() {
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _LeftTex;
uniform lowp vec4 _Tint;
varying mediump vec2 xlv_UV;
// A tint of 0.5 keeps the texture as it is.
void main() { gl_FragColor = vec4(texture2D(_LeftTex, xlv_UV).rgb * _Tint.rgb * 2.0, 1.0); }
#endif
"
				}
			}
		}
		Pass {
			Program "vp" {
				SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
varying mediump vec2 xlv_UV;
void main() {
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _RightTex;
uniform lowp vec4 _Tint;
varying mediump vec2 xlv_UV;
// A tint of 0.5 keeps the texture as it is.
void main() { gl_FragColor = vec4(texture2D(_RightTex, xlv_UV).rgb * _Tint.rgb * 2.0, 1.0); }
#endif
"
				}
			}
		}
		Pass {
			Program "vp" {
				SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
varying mediump vec2 xlv_UV;
void main() {
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _UpTex;
uniform lowp vec4 _Tint;
varying mediump vec2 xlv_UV;
// A tint of 0.5 keeps the texture as it is.
void main() { gl_FragColor = vec4(texture2D(_UpTex, xlv_UV).rgb * _Tint.rgb * 2.0, 1.0); }
#endif
"
				}
			}
		}
		Pass {
			Program "vp" {
				SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
varying mediump vec2 xlv_UV;
void main() {
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _DownTex;
uniform lowp vec4 _Tint;
varying mediump vec2 xlv_UV;
// A tint of 0.5 keeps the texture as it is.
void main() { gl_FragColor = vec4(texture2D(_DownTex, xlv_UV).rgb * _Tint.rgb * 2.0, 1.0); }
#endif
"
				}
			}
		}
	}
	// Fixed function: each face's texture times the tint, doubled.
	SubShader {
		Tags { "Queue" = "Background" "RenderType" = "Background" }
		Cull Off ZWrite Off Fog { Mode Off } Lighting Off
		Pass {
			SetTexture [_FrontTex] { constantColor [_Tint] combine texture * constant DOUBLE, texture * constant }
		}
		Pass {
			SetTexture [_BackTex] { constantColor [_Tint] combine texture * constant DOUBLE, texture * constant }
		}
		Pass {
			SetTexture [_LeftTex] { constantColor [_Tint] combine texture * constant DOUBLE, texture * constant }
		}
		Pass {
			SetTexture [_RightTex] { constantColor [_Tint] combine texture * constant DOUBLE, texture * constant }
		}
		Pass {
			SetTexture [_UpTex] { constantColor [_Tint] combine texture * constant DOUBLE, texture * constant }
		}
		Pass {
			SetTexture [_DownTex] { constantColor [_Tint] combine texture * constant DOUBLE, texture * constant }
		}
	}
}
