#[allow(unused_qualifications)]
#[automatically_derived]
impl <T> ::faultline::__private21::Error for Wrapped<T> where T: ::faultline::__private21::Error + 'static, Self: ::core::fmt::Debug + ::core::fmt::Display {
    fn source(&self) -> ::core::option::Option<&(dyn ::faultline::__private21::Error + 'static)> {
        use ::faultline::__private21::AsDynError as _;
        ::core::option::Option::Some(self.inner.as_dyn_error())
    }
}
#[allow(unused_qualifications)]
#[automatically_derived]
impl <T> ::core::fmt::Display for Wrapped<T> {
    #[allow(clippy::used_underscore_binding)]
    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        #[allow(unused_variables, deprecated)]
        let Self { inner } = self;
        __formatter.write_str("wrapped")
    }
}

