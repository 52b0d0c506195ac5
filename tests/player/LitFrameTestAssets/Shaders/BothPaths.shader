// A subshader for each path: the forward base pass of "Test/Forward Lit" for forward cameras, the fixed-function
// pass of "Test/Vertex Lit" for vertex-lit cameras. The two light a face differently (the fixed-function pass
// with half the ambient), so a picture tells which loop drew it.
Shader "Test/Both Paths" {
	Properties {
		_Color ("Albedo", Color) = (1,1,1,1)
	}
	SubShader {
		Pass {
			Tags { "LightMode" = "ForwardBase" }
			Program "vp" {
				SubProgram {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 fenra_SHAr;
uniform vec4 fenra_SHAg;
uniform vec4 fenra_SHAb;
uniform vec4 _Color;
varying lowp vec4 xlv_COLOR;
void main() {
  vec3 n = normalize(mat3(_Object2World) * _glesNormal);
  float d = max(0.0, dot(n, _WorldSpaceLightPos0.xyz));
  vec3 sh = vec3(fenra_SHAr.w, fenra_SHAg.w, fenra_SHAb.w);
  xlv_COLOR = vec4(_Color.rgb * (_LightColor0.rgb * d + sh), 1.0);
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
void main() { gl_FragColor = xlv_COLOR; }
#endif
"
				}
			}
		}
	}
	SubShader {
		Pass {
			Tags { "LightMode" = "Vertex" }
			Material { Diffuse [_Color] Ambient [_Color] }
			Lighting On
		}
	}
}
