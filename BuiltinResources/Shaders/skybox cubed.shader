// A cube map around the eye, tinted (a tint of 0.5 keeps the map as it is).
Shader "RenderFX/Skybox Cubed" {
	Properties {
		_Tint ("Tint Color", Color) = (0.5,0.5,0.5,0.5)
		_Tex ("Cubemap", Cube) = "white" {}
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
uniform mat4 glstate_matrix_mvp;
varying mediump vec3 xlv_DIRECTION;
void main() {
  // The sky is drawn around the eye: a vertex's position is its direction.
  xlv_DIRECTION = _glesVertex.xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform samplerCube _Tex;
uniform lowp vec4 _Tint;
varying mediump vec3 xlv_DIRECTION;
void main() { gl_FragColor = vec4(textureCube(_Tex, xlv_DIRECTION).rgb * _Tint.rgb * 2.0, 1.0); }
#endif
"
				}
			}
		}
	}
	// Fixed function: the cube map looked up by the eye's direction.
	SubShader {
		Tags { "Queue" = "Background" "RenderType" = "Background" }
		Cull Off ZWrite Off Fog { Mode Off } Lighting Off
		Pass {
			SetTexture [_Tex] { constantColor [_Tint] Matrix [_Rotation] combine texture * constant DOUBLE, texture * constant }
		}
	}
	Fallback Off
}
